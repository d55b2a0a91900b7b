// The DBC reader on hand-made texts: each statement's rules, the records applied after the last
// line, the encodings, and what malformed text gives.
#include "sdb_dbcreader.h"
#include "sdb_narrowcast.h"
#include "signaldb_testread.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace sdb::dbc;
using signaldbtest::readText;

namespace {

using Strings = std::vector<std::string>;

const AttributeEntry* valueNamed(const AttributeValues& values, const char* name)
{
    return values.findNamed(name);
}

} // namespace

// The signal line reads as: start bit 7, length 8, "0" for big-endian, "-" for signed, then
// (factor,offset), [minimum|maximum], the unit and the receivers.
TEST(DbcReader, SignalLineWithEveryPart)
{
    const auto r = readText("BO_ 2147484672 Engine: 8 ECU\n"
                            " SG_ Temp : 7|8@0- (0.5,-10) [-10|117.5] \"degC\" Dash,Logger\n");
    ASSERT_TRUE(r.ok);
    const Message& message = r.message(0);
    // 2147484672 is 0x80000400: the extended mark in bit 31 and the identifier 0x400 below it.
    // Code that wants the bare identifier has to mask the bit off itself.
    EXPECT_EQ(message.id(), 2147484672u) << "bit 31 is kept as read";
    EXPECT_EQ(message.name(), "Engine");
    EXPECT_EQ(message.dlc(), 8u);
    EXPECT_EQ(message.transmitter(), "ECU");
    ASSERT_EQ(message.signalCount(), 1u);
    const SignalInfo& info = message.signalAt(0).info();
    EXPECT_EQ(info.name, "Temp");
    EXPECT_EQ(info.startBit, 7u);
    EXPECT_EQ(info.length, 8u);
    EXPECT_TRUE(info.bigEndian);
    EXPECT_TRUE(info.isSigned);
    // 0.5, -10 and 117.5 have exact binary forms, so the doubles can be compared with EXPECT_EQ.
    EXPECT_EQ(info.factor, 0.5);
    EXPECT_EQ(info.offset, -10.0);
    EXPECT_EQ(info.minimum, -10.0);
    EXPECT_EQ(info.maximum, 117.5);
    EXPECT_EQ(info.unit, "degC");
    EXPECT_EQ(info.receivers, (Strings{"Dash", "Logger"}));
    EXPECT_FALSE(info.isMultiplexer || info.isMultiplexed);
}

// Puts each line form below the same BO_ line and compares the signal field by field with the
// wanted SignalInfo.
TEST(DbcReader, SignalLineForms)
{
    struct Case
    {
        const char* line;
        SignalInfo want;
    };
    // Starts from a default SignalInfo named "S" and applies just the changes a case lists. Fields
    // a case leaves out are therefore checked against their defaults, which is how the cases with
    // missing parts work.
    auto info = [](auto change) {
        SignalInfo i;
        i.name = "S";
        change(i);
        return i;
    };
    // The cut-off lines differ in a fine point: " SG_ S : 9" stops before the "@" and keeps the
    // default byte order, while " SG_ S : 1|2@" stops after it and gives big-endian. In "@1x" the
    // x takes the place of the sign and leaves the signal unsigned.
    const Case cases[] = {
        {" SG_ S : 0|8@1+ (1,0) [0|255] \"\" X", info([](SignalInfo& i) { i.length = 8; i.maximum = 255; i.receivers = {"X"}; })},
        {"SG_ S M : 0|4@1+ (1,0) [0|0] \"\" X", info([](SignalInfo& i) { i.isMultiplexer = true; i.length = 4; i.receivers = {"X"}; })},
        {"\tSG_ S m3 : 4|4@1+", info([](SignalInfo& i) { i.isMultiplexed = true; i.multiplexValue = 3; i.startBit = 4; i.length = 4; })},
        // A multiplexed multiplexer reads on to the end of the line.
        {" SG_ S m3M : 8|8@1- (2,1)", info([](SignalInfo& i) {
             // "m3M" sets both flags and the value 3. The line ends after the factor and offset,
             // so limits, unit and receivers keep their defaults.
             i.isMultiplexed = true;
             i.isMultiplexer = true;
             i.multiplexValue = 3;
             i.startBit = 8;
             i.length = 8;
             i.isSigned = true;
             i.factor = 2;
             i.offset = 1;
         })},
        {" SG_ S m : 1|2@1+", info([](SignalInfo& i) { i.isMultiplexed = true; i.startBit = 1; i.length = 2; })},
        // Missing parts keep the defaults; the character after the byte order is taken whatever it is.
        {" SG_ S", info([](SignalInfo&) {})},
        {" SG_ S : 9", info([](SignalInfo& i) { i.startBit = 9; })},
        {" SG_ S : 1|2@1x (3)", info([](SignalInfo& i) { i.startBit = 1; i.length = 2; i.factor = 3; })},
        {" SG_ S : 1|2@", info([](SignalInfo& i) { i.startBit = 1; i.length = 2; i.bigEndian = true; })},
        {" SG_ S:1|2@1+(1e-05,1.5e+06)[-1|1]\"V\"A , B,C D",
         info([](SignalInfo& i) {
             // Shows that no blanks are needed between the parts and that exponents are read. In
             // "A , B,C D" a comma joins words even with blanks around it; D follows a blank
             // without a comma, so the list ends at C.
             i.startBit = 1;
             i.length = 2;
             i.factor = 1e-05;
             i.offset = 1.5e+06;
             i.minimum = -1;
             i.maximum = 1;
             i.unit = "V";
             i.receivers = {"A", "B", "C"};
         })},
        {" SG_: S : 3", info([](SignalInfo& i) { i.startBit = 3; })},
        // A unit without its closing quote keeps what was read.
        {" SG_ S : 0|1@1+ (1,0) [0|1] \"km/h", info([](SignalInfo& i) { i.length = 1; i.maximum = 1; i.unit = "km/h"; })},
    };
    for (const Case& c : cases) {
        // The message has to come first, because a signal line with no message before it is
        // ignored.
        const auto r = readText(std::string("BO_ 1 M: 8 X\n") + c.line + "\n");
        ASSERT_TRUE(r.ok) << c.line;
        ASSERT_EQ(r.message(0).signalCount(), 1u) << c.line;
        const SignalInfo& got = r.message(0).signalAt(0).info();
        const SignalInfo& want = c.want;
        EXPECT_EQ(got.name, want.name) << c.line;
        EXPECT_EQ(got.startBit, want.startBit) << c.line;
        EXPECT_EQ(got.length, want.length) << c.line;
        EXPECT_EQ(got.bigEndian, want.bigEndian) << c.line;
        EXPECT_EQ(got.isSigned, want.isSigned) << c.line;
        EXPECT_EQ(got.isMultiplexer, want.isMultiplexer) << c.line;
        EXPECT_EQ(got.isMultiplexed, want.isMultiplexed) << c.line;
        EXPECT_EQ(got.multiplexValue, want.multiplexValue) << c.line;
        // Exact comparison also holds for 1e-05, which has no exact binary form: the text and the
        // wanted literal stand for the same decimal value, and both are expected to round to the
        // same double.
        EXPECT_EQ(got.factor, want.factor) << c.line;
        EXPECT_EQ(got.offset, want.offset) << c.line;
        EXPECT_EQ(got.minimum, want.minimum) << c.line;
        EXPECT_EQ(got.maximum, want.maximum) << c.line;
        EXPECT_EQ(got.unit, want.unit) << c.line;
        EXPECT_EQ(got.receivers, want.receivers) << c.line;
    }
}

TEST(DbcReader, MessageLines)
{
    // The colon counts only directly after the name.
    auto r = readText("BO_ 100 Name : 8 ECU\n");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.message(0).name(), "Name");
    // The blank after "Name" stands where the colon is expected, so "8 ECU" is not read: the
    // length stays 0 and the transmitter empty, yet the message itself is made.
    EXPECT_EQ(r.message(0).dlc(), 0u);
    EXPECT_EQ(r.message(0).transmitter(), "");
    ASSERT_EQ(r.network().nodeCount(), 1u);
    EXPECT_EQ(r.network().nodeAt(0).name(), "") << "a node with an empty name";

    // A CR before the line end is white space.
    r = readText("BO_ 5 M: 8 E\r\nBO_ 6 N: 64 Vector__XXX\nBO_: 4294967301 O\n");
    ASSERT_EQ(r.network().messageCount(), 3u);
    EXPECT_EQ(r.message(0).transmitter(), "E");
    EXPECT_EQ(r.message(1).dlc(), 64u);
    EXPECT_EQ(r.message(2).id(), 5u) << "identifiers are taken modulo 2^32";
    EXPECT_EQ(r.message(2).dlc(), 0u);
    // Nodes appear as messages name them, "Vector__XXX" and the empty name included.
    ASSERT_EQ(r.network().nodeCount(), 3u);
    EXPECT_EQ(r.network().nodeAt(0).name(), "E");
    EXPECT_EQ(r.network().nodeAt(1).name(), "Vector__XXX");
    EXPECT_EQ(r.network().nodeAt(2).name(), "");
    // Comparing addresses shows that the node refers to the network's own message object and holds
    // no copy.
    EXPECT_EQ(&r.network().nodeAt(0).messageAt(0), &r.message(0));
}

// The BU_ list fills nodeNames, while node objects are made from the transmitters of the messages.
// The two can differ in content and in order.
TEST(DbcReader, NodesFollowTheMessagesNotTheNodeList)
{
    const auto r = readText("BU_: C,B , A D\n"
                            "BO_ 1 M1: 8 A\n"
                            "BO_ 2 M2: 8 C\n"
                            "BO_ 3 M3: 8 A\n");
    ASSERT_TRUE(r.ok);
    // A list of words is joined by commas; a blank after a word ends it.
    EXPECT_EQ(r.network().nodeNames, (Strings{"C", "B", "A"}));
    // Nodes come in order of first use: M1 makes A, M2 makes C, and M3 is added to A. B is in the
    // list but sends nothing, so it gets no node object.
    ASSERT_EQ(r.network().nodeCount(), 2u);
    EXPECT_EQ(r.network().nodeAt(0).name(), "A");
    EXPECT_EQ(r.network().nodeAt(0).messageCount(), 2u);
    EXPECT_EQ(r.network().nodeAt(1).name(), "C");
    EXPECT_EQ(r.database->networkCount(), 1u) << "the reader makes one network";
}

// Most lines here resemble a known statement but have a longer keyword, a blank in front or no
// blank after the keyword, and must leave no trace in the values checked. The plain SG_ line at
// the end shows that they do not detach the current message either.
TEST(DbcReader, KeywordBoundaries)
{
    const auto r = readText("BO_ 1 M: 8 X\n"
                            " SG_ A : 0|8@1+ (1,0) [0|0] \"\" X\n"
                            "SG_MUL_VAL_ 1 A B 1-1;\n"
                            "BA_DEF_REL_ BU_SG_REL_ \"R\" INT 0 1;\n"
                            "BA_REL_ \"R\" BU_SG_REL_ X SG_ 1 A 1;\n"
                            " BO_ 2 Indented: 8 X\n"
                            "BO_2 Glued: 8 X\n"
                            "CM_\"no blank\";\n"
                            "VAL_TABLE_ T 1 \"a\";\n"
                            "SIG_VALTYPE_1 A : 1;\n"
                            "SG_ B : 8|8@1+\n");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.network().messageCount(), 1u) << "an indented or glued BO_ is no message";
    EXPECT_EQ(r.database->attributeDefCount(), 0u);
    EXPECT_TRUE(r.database->comment().empty());
    ASSERT_EQ(r.message(0).signalCount(), 2u) << "SG_ alone may be indented or not";
    // "SIG_VALTYPE_1 A : 1;" would have given A the value type 1 had it been accepted without the
    // blank.
    EXPECT_EQ(r.message(0).signalAt(0).info().valueType, 0u);
    EXPECT_EQ(r.report.ignoredSignalLines, 0u);
}

TEST(DbcReader, SignalLinesBeforeAnyMessageAreIgnoredAndCounted)
{
    const auto r = readText(" SG_ Lost : 0|8@1+ (1,0) [0|0] \"\" X\nBU_: X\n SG_ Lost2 : 0|8@1+\nBO_ 1 M: 8 X\n SG_ Kept : 0|1@1+\n");
    ASSERT_TRUE(r.ok);
    // The BU_ line between the two lost signals changes nothing: a signal needs a message before
    // it. Ignored lines do not make the read fail; the report is the way to learn of them.
    EXPECT_EQ(r.report.ignoredSignalLines, 2u);
    ASSERT_EQ(r.message(0).signalCount(), 1u);
    EXPECT_EQ(r.message(0).signalAt(0).info().name, "Kept");
}

// Records name a message by identifier alone. With two messages of identifier 10, value types,
// descriptions and attribute values all go to the first, and the second stays as its own lines
// made it.
TEST(DbcReader, ValueTypesAndValueDescriptionsApplyToTheFirstMessageOfTheirIdentifier)
{
    const auto r = readText("BO_ 10 First: 8 X\n"
                            " SG_ S : 0|32@1+\n"
                            " SG_ T : 32|32@1+\n"
                            " SG_ U : 32|32@1+\n"
                            "BO_ 10 Second: 8 X\n"
                            " SG_ S : 0|32@1+\n"
                            "SIG_VALTYPE_ 10 S : 1;\n"
                            "SIG_VALTYPE_ 10 T : 2\n"
                            "SIG_VALTYPE_ 10 U : 3;\n"
                            "SIG_VALTYPE_ 10 S 2;\n"
                            "VAL_ 10 S 2 \"Two\" 1 \"One \\\"1\\\"\" 4294967295 \"Wrapped\" ;\n"
                            "VAL_ 10 Missing 1 \"x\";\n"
                            "BA_DEF_ BO_ \"Cycle\" INT 0 1000;\n"
                            "BA_ \"Cycle\" BO_ 10 50;\n");
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.network().messageCount(), 2u) << "a second message of the same identifier";
    const Message& first = r.message(0);
    // The later "SIG_VALTYPE_ 10 S 2;" lacks the colon and so does not replace the 1.
    EXPECT_EQ(first.signalAt(0).info().valueType, 1u);
    // The line for T has no semicolon and is accepted all the same.
    EXPECT_EQ(first.signalAt(1).info().valueType, 2u);
    EXPECT_EQ(first.signalAt(2).info().valueType, 0u) << "any other number gives 0";
    // The pairs keep the order of the line and are not sorted by value. Values are stored as
    // signed 32-bit numbers, so 4294967295 becomes -1, and the escaped quotes around the second 1
    // are resolved.
    const std::vector<std::pair<std::int32_t, std::string>> pairs{{2, "Two"}, {1, "One \"1\""}, {-1, "Wrapped"}};
    EXPECT_EQ(first.signalAt(0).info().valueDescriptions, pairs);
    EXPECT_TRUE(first.signalAt(0).info().valueTable.empty()) << "the reader leaves the value table empty";
    ASSERT_NE(first.attributes().findNamed("Cycle"), nullptr);
    EXPECT_EQ(first.attributes().findNamed("Cycle")->value, AttributeValue::fromInt(50));
    const Message& second = r.message(1);
    EXPECT_EQ(second.signalAt(0).info().valueType, 0u);
    EXPECT_TRUE(second.signalAt(0).info().valueDescriptions.empty());
    EXPECT_TRUE(second.attributes().empty());
    // The SIG_VALTYPE_ line without its colon is not counted here: a line that is not accepted as
    // a record is a different matter from a record whose target is not found.
    EXPECT_EQ(r.report.unmatchedRecords, 1u) << "the descriptions of the missing signal";
}

// Flagged to the product owner: other tools describe values like -1 "SNA", and a signed value
// ends the pair list here, so those descriptions are lost. Kept as the designer reads them.
TEST(DbcReader, FlaggedRuleNegativeValueEndsTheValueDescriptions)
{
    const auto r = readText("BO_ 1 M: 8 X\n SG_ S : 0|8@1-\n"
                            "VAL_ 1 S 1 \"On\" 0 \"Off\" -1 \"Err\" 2 \"Later\";\n");
    ASSERT_TRUE(r.ok);
    // Reading stops at the minus sign of -1. The pair 2 "Later" is well formed but stands behind
    // that point, so it is missing too. In a list that starts with a negative value nothing is
    // left, as the corpus test sees in the Tesla file.
    const std::vector<std::pair<std::int32_t, std::string>> pairs{{1, "On"}, {0, "Off"}};
    EXPECT_EQ(r.message(0).signalAt(0).info().valueDescriptions, pairs);
}

// A semicolon, a word where a quote is expected, an unclosed quote and a sign each end the list.
// The pairs completed before that point are kept.
TEST(DbcReader, ValueDescriptionListEnds)
{
    struct Case
    {
        // The text that follows "VAL_ 1 S " on the line. In the fourth case the open "B is dropped
        // together with its number 2, unlike a signal's unit, which keeps its text without the
        // closing quote.
        const char* pairs;
        std::vector<std::pair<std::int32_t, std::string>> want;
    } cases[] = {
        {"1 \"A\";2 \"B\"", {{1, "A"}}},
        {"1 \"A\" ; 2 \"B\"", {{1, "A"}}},
        {"1 A 2 \"B\"", {}},
        {"1 \"A\" 2 \"B", {{1, "A"}}},
        {"", {}},
        {"+1 \"A\"", {}},
    };
    for (const Case& c : cases) {
        const auto r = readText(std::string("BO_ 1 M: 8 X\n SG_ S : 0|8@1+\nVAL_ 1 S ") + c.pairs + "\n");
        EXPECT_EQ(r.message(0).signalAt(0).info().valueDescriptions, c.want) << c.pairs;
    }
}

TEST(DbcReader, AttributeDefinitionsAndDefaults)
{
    const auto r = readText("BA_DEF_ \"Net\" STRING;\n"
                            "BA_DEF_ BO_ \"Int\" INT -5 100;\n"
                            "BA_DEF_ SG_  \"Real\" FLOAT -1.5 2.5;\n"
                            "BA_DEF_ BU_\"Kind\" ENUM \"A\",\"B\" ,\"C\";\n"
                            "BA_DEF_ BO_ \"Empty\" ENUM ;\n"
                            "BA_DEF_ BO_ \"Hex\" HEX 0 255;\n"
                            "BA_DEF_ BO_ \"Short\" INT 5;\n"
                            "BA_DEF_ BO_ \"Int\" STRING ;\n"
                            "BA_DEF_DEF_ \"Net\" \"CAN\";\n"
                            "BA_DEF_DEF_ \"Int\" 7;\n"
                            "BA_DEF_DEF_ \"Real\" 0.25;\n"
                            "BA_DEF_DEF_ \"Kind\" \"A\";\n"
                            "BA_DEF_DEF_ \"Hex\" 1;\n"
                            "BA_DEF_DEF_ \"Unknown\" 1;\n");
    ASSERT_TRUE(r.ok);
    const Database& db = *r.database;
    // Eight BA_DEF_ lines give six definitions. Their indexes follow the order of the lines, so
    // with "Hex" and "Short" left out the second "Int" is found at 5.
    ASSERT_EQ(db.attributeDefCount(), 6u) << "HEX and a missing bound are not taken; a second Int is";
    const AttributeDef& net = db.attributeDefAt(0);
    // A definition with no object keyword before its name belongs to the network.
    EXPECT_EQ(net.objectType, ObjectType::Network);
    EXPECT_EQ(net.defaultValue, AttributeValue::fromString("CAN"));
    const AttributeDef& integer = db.attributeDefAt(1);
    EXPECT_EQ(integer.objectType, ObjectType::Message);
    // Two definitions are named "Int"; the default reaches the first of them, the INT one at index
    // 1.
    EXPECT_EQ(integer.defaultValue, AttributeValue::fromInt(7));
    EXPECT_EQ(integer.range.kind, RangeKind::Integer);
    EXPECT_EQ(integer.range.minimum, -5);
    EXPECT_EQ(integer.range.maximum, 100);
    const AttributeDef& real = db.attributeDefAt(2);
    EXPECT_EQ(real.objectType, ObjectType::Signal);
    EXPECT_EQ(real.defaultValue, AttributeValue::fromFloat(0.25));
    // The kind tells which pair of bounds is filled: minimum and maximum for Integer, floatMinimum
    // and floatMaximum for Float.
    EXPECT_EQ(real.range.kind, RangeKind::Float);
    EXPECT_EQ(real.range.floatMinimum, -1.5);
    EXPECT_EQ(real.range.floatMaximum, 2.5);
    const AttributeDef& kind = db.attributeDefAt(3);
    EXPECT_EQ(kind.objectType, ObjectType::Node);
    // In the text "B" ,"C" a blank stands before the comma, so the list ends at B and C is not
    // taken.
    EXPECT_EQ(kind.enumValues, (Strings{"A", "B"})) << "a comma must follow the closing quote directly";
    EXPECT_EQ(kind.type(), AttributeType::Enum) << "a quoted Enum default is refused";
    EXPECT_EQ(kind.defaultValue.text, "");
    EXPECT_TRUE(db.attributeDefAt(4).enumValues.empty());
    EXPECT_EQ(db.attributeDefAt(5).name, "Int");
    EXPECT_EQ(db.attributeDefAt(5).type(), AttributeType::String);

    // An unquoted enumerator makes the definition a String one.
    const auto word = readText("BA_DEF_ BO_ \"E\" ENUM \"X\",\"Y\";\nBA_DEF_DEF_ \"E\"  Y ;\n");
    // The default Y stands without quotes and with blanks around it. The blanks are dropped, the
    // type changes from Enum to String, and the enumerators stay in place.
    const AttributeDef& e = word.database->attributeDefAt(0);
    EXPECT_EQ(e.type(), AttributeType::String);
    EXPECT_EQ(e.defaultValue, AttributeValue::fromString("Y"));
    EXPECT_EQ(e.enumValues, (Strings{"X", "Y"}));
}

// Tries one value for each kind of target: network, node, message and signal. Records whose target
// or definition is not found are counted and leave the read successful.
TEST(DbcReader, AttributeValuesFindTheirTargets)
{
    const auto r = readText("BU_: N\n"
                            "BO_ 1 M1: 8 N\n"
                            " SG_ S : 0|8@1+\n"
                            "BO_ 2 M2: 8 N\n"
                            " SG_ T : 0|8@1+\n"
                            "BA_DEF_ \"DBName\" STRING;\n"
                            "BA_DEF_ BO_ \"MsgInt\" INT 0 0;\n"
                            "BA_DEF_ SG_ \"SigReal\" FLOAT 0 0;\n"
                            "BA_DEF_ BU_ \"NodeEnum\" ENUM \"Off\",\"On\";\n"
                            "BA_DEF_ SG_ \"SigString\" STRING;\n"
                            "BA_DEF_ \"NetInt\" INT 0 0;\n"
                            "BA_DEF_ HEX \"Hexed\" HEX 0 0;\n"
                            "BA_ \"MsgInt\" BO_ 2 -3;\n"
                            "BA_ \"SigReal\" SG_ 2 T 1.25;\n"
                            "BA_ \"SigString\" SG_ Any T \"via name\";\n"
                            "BA_ \"NodeEnum\" BU_ N 1;\n"
                            "BA_ \"NodeEnum\" BU_ Missing 1;\n"
                            "BA_ \"NetInt\" 5;\n"
                            "BA_ \"NetInt\" 6 ;\n"
                            "BA_ \"Hexed\" 1;\n"
                            "BA_ \"MsgInt\" BO_ 99 1;\n"
                            "BA_ \"DBName\" \"Chassis\";\n");
    ASSERT_TRUE(r.ok);
    // "DBName" has two effects: it names the network, and it also stays among the database's own
    // attribute values, as checked below.
    EXPECT_EQ(r.network().name(), "Chassis") << "from the last \"DBName\"";
    // The definition's bounds are 0 and 0, and -3 is stored nevertheless: the reader does not hold
    // values to the defined range.
    EXPECT_EQ(valueNamed(r.message(1).attributes(), "MsgInt")->value, AttributeValue::fromInt(-3));
    EXPECT_TRUE(r.message(0).attributes().empty());
    const Signal& t = r.message(1).signalAt(0);
    EXPECT_EQ(valueNamed(t.attributes(), "SigReal")->value, AttributeValue::fromFloat(1.25));
    EXPECT_EQ(valueNamed(t.attributes(), "SigString")->value, AttributeValue::fromString("via name"))
        << "without an identifier, the first signal of the name in the network";
    // The file gives the index 1. The stored value carries both that index and the enumerator it
    // selects, "On" from "Off","On".
    EXPECT_EQ(valueNamed(r.network().findNode("N")->attributes(), "NodeEnum")->value, AttributeValue::fromEnum("On", 1));
    // A network value, applied to the database's own values; white space before ";" refuses a line.
    const AttributeValues& dbValues = r.database->attributes();
    // Two values from three accepted-looking lines: "NetInt" keeps the 5, because the line with "6
    // ;" is refused and so cannot replace it.
    ASSERT_EQ(dbValues.size(), 2u);
    EXPECT_EQ(valueNamed(dbValues, "NetInt")->value, AttributeValue::fromInt(5));
    EXPECT_EQ(valueNamed(dbValues, "DBName")->value, AttributeValue::fromString("Chassis"));
    // The missing node, the HEX definition that was never made and the unknown message.
    EXPECT_EQ(r.report.unmatchedRecords, 3u);
}

TEST(DbcReader, AttributeValueOfAnEnumNotAmongItsEnumeratorsThrows)
{
    const std::string text = "BO_ 1 M1: 8 N\nBO_ 2 M2: 8 N\n"
                             "BA_DEF_ BO_ \"E\" ENUM \"A\",\"B\";\n"
                             "BA_ \"E\" BO_ 1 \"B\";\n"
                             "BA_ \"E\" BO_ 2 \"C\";\n"
                             "CM_ BO_ 1 \"not applied\";\n";
    // The database is declared outside the try block and readDatabase is called directly, so that
    // what was built before the exception can still be examined afterwards.
    Database db;
    try {
        readDatabase(db, text.data(), text.size(), "test", {});
        FAIL() << "no error";
    } catch (const std::logic_error& error) {
        // The message text is part of what is checked, so a change of its wording in the reader
        // has to be made here as well.
        EXPECT_STREQ(error.what(), "AttributeValue string not found in enum values");
    }
    ASSERT_EQ(db.networkCount(), 1u);
    ASSERT_EQ(db.networkAt(0).messageCount(), 2u);
    // Attribute values are applied one after the other, and an exception does not undo the earlier
    // ones: message 1 already has its "B" when the "C" for message 2 throws.
    EXPECT_EQ(db.networkAt(0).messageAt(0).attributes().at(0).value, AttributeValue::fromEnum("B", 1));
    EXPECT_TRUE(db.networkAt(0).messageAt(1).attributes().empty());
}

TEST(DbcReader, NumbersBeyondSixteenBitsThrowAndKeepWhatWasRead)
{
    // Length, start bit and signal size are held in 16 bits, with 65535 as the largest value.
    // 65536 is the first number beyond that, and 70000 lies well past it.
    for (const char* line : {"BO_ 2 Big: 70000 X\n", " SG_ S : 70000|8@1+\n", " SG_ S : 0|65536@1+\n"}) {
        const std::string text = std::string("BO_ 1 Kept: 8 X\n") + line + "BO_ 3 After: 8 X\n";
        Database db;
        try {
            readDatabase(db, text.data(), text.size(), "test", {});
            FAIL() << "no error for " << line;
        } catch (const sdb::narrow_cast_error& error) {
            // The expected text is a fixed string, calling convention included, so it is the same
            // whichever compiler builds the test.
            EXPECT_STREQ(error.what(),
                         "unsigned short __cdecl sdb::narrow_cast<unsigned short,unsigned int>(unsigned int) failed");
        }
        ASSERT_EQ(db.networkCount(), 1u) << line;
        // The exception leaves the reader at the offending line. The message or signal being read
        // is not added, and "BO_ 3 After" is never reached, which leaves "Kept" as the one
        // message.
        ASSERT_EQ(db.networkAt(0).messageCount(), 1u) << "nothing half-built: " << line;
        EXPECT_EQ(db.networkAt(0).messageAt(0).name(), "Kept");
        EXPECT_EQ(db.networkAt(0).messageAt(0).signalCount(), 0u) << line;
    }
}

TEST(DbcReader, CommentsSpanLinesAndKeepTheirTargets)
{
    const auto r = readText("BO_ 1 M: 8 X\n"
                            " SG_ S : 0|8@1+\n"
                            "CM_ \"Database\";\n"
                            "CM_ BO_ 1 \"Message; with \\\"quotes\\\"\";\n"
                            "CM_ SG_ 1 S \"First line\r\n"
                            "second; line\";trailing\n"
                            "CM_ BU_ X \"node comments are dropped\";\n"
                            "CM_ EV_ E \"no target\";\n"
                            "CM_ SG_ 2 S \"unknown message\";\n"
                            "CM_ BO_ \"no identifier\";\n"
                            "CM_ \"Later database\" ;\n");
    ASSERT_TRUE(r.ok);
    // Both database comments are applied in line order, so the later one replaces the first. The
    // blank before its semicolon does no harm here, whereas it makes the reader refuse a network
    // attribute value.
    EXPECT_EQ(r.database->comment(), "Later database");
    // The semicolon inside the quotes does not end the statement, and the escaped quotes do not
    // close the text.
    EXPECT_EQ(r.message(0).comment(), "Message; with \"quotes\"");
    // The line break inside the quotes is kept byte for byte, CR included. The text ends at the
    // closing quote, and ";trailing" is ignored.
    EXPECT_EQ(r.message(0).signalAt(0).info().comment, "First line\r\nsecond; line");
    EXPECT_EQ(r.report.unmatchedRecords, 3u);
}

TEST(DbcReader, QuotedTextEscapes)
{
    struct Case
    {
        // The quoted texts are raw literals, so the reader receives the backslashes as shown. Of
        // the wanted texts the first is raw as well; the others are ordinary literals, in which \t
        // is a real tab.
        const char* quoted;
        const char* want;
    } cases[] = {
        // Without an escaped double quote the content is taken as it is.
        {R"("a\tb\\c")", R"(a\tb\\c)"},
        // With one, every escape is resolved.
        {R"("\"a\tb\rc\nd\xe")", "\"a\tb\rc\nde"},
        // A backslash while an escape is pending adds one and the escape stays pending.
        {R"("\"\\n")", "\"\\\n"},
        // A double quote after any run of backslashes is content.
        {R"("\\"x\"")", "\\\"x\""},
    };
    // In the second case \x gives nothing, so "d\xe" becomes "de". In the third, "\\n" gives one
    // backslash and then a line feed, because the second backslash is added and still acts as the
    // escape for the n. In the fourth, the same rule makes "\\" followed by a double quote into
    // one backslash and a quote.
    for (const Case& c : cases) {
        const auto r = readText(std::string("BO_ 1 M: 8 X\nCM_ BO_ 1 ") + c.quoted + ";\n");
        ASSERT_TRUE(r.ok) << c.quoted;
        EXPECT_EQ(r.message(0).comment(), c.want) << c.quoted;
    }
}

// Comments and attribute values are applied after the last line, while messages and signals are
// built as their lines are read. A text that ends inside a quote makes the read fail before the
// records are applied, so even the closed comment and the complete BA_ line have no effect.
TEST(DbcReader, UnclosedCommentFailsAndAppliesNothing)
{
    const auto r = readText("BO_ 1 M: 8 X\n SG_ S : 0|8@1+\n"
                            "BA_DEF_ BO_ \"I\" INT 0 0;\nBA_ \"I\" BO_ 1 5;\n"
                            "CM_ BO_ 1 \"closed\";\n"
                            "CM_ SG_ 1 S \"never closed;\nBO_ 2 Inside: 8 X\n");
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.network().messageCount(), 1u) << "the lines after the open comment belong to it";
    EXPECT_EQ(r.message(0).signalCount(), 1u);
    EXPECT_TRUE(r.message(0).comment().empty());
    EXPECT_TRUE(r.message(0).attributes().empty());
    // A backslash inside quotes hides the double quote from the scan.
    EXPECT_FALSE(readText("CM_ \"a\\\";\n").ok);
}

TEST(DbcReader, EmptyTextsLastLinesAndFailedStreams)
{
    auto r = readText("");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.database->networkCount(), 0u);
    // The indented "CM_" in the NS_ list is not taken for a comment statement; if it were, its
    // missing text could affect the result.
    r = readText("VERSION \"\"\n\nNS_ :\n\tCM_\n\nBS_:\n");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.database->networkCount(), 0u) << "nothing that makes a network";
    r = readText("BO_ 7 Last: 2 X");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.message(0).dlc(), 2u) << "a last line without its line end";

    Database db;
    std::istringstream failed("BO_ 1 M: 8 X\n");
    // Puts the stream in the state it has after a file could not be opened. The read must return
    // false without touching the database, although the buffer holds a valid message.
    failed.setstate(std::ios::failbit);
    EXPECT_FALSE(readStream(db, failed, "failed", {}));
    EXPECT_EQ(db.networkCount(), 0u);

    // The same database is used again after the failed read and takes the new content normally.
    std::istringstream stream("BO_ 1 M: 8 X\n SG_ S : 0|8@1+\n");
    EXPECT_TRUE(readStream(db, stream, "stream", {}));
    EXPECT_EQ(db.networkAt(0).messageAt(0).signalCount(), 1u);
}

TEST(DbcReader, EncodingsConvertEachLine)
{
    const std::string latin1 = "BO_ 1 M: 8 X\n SG_ S : 0|8@1+ (1,0) [0|1] \"\xE9\" X\n";
    // The first encoding is that of the text, the second that of the stored strings. E9, the
    // Latin-1 é, becomes the two bytes C3 A9.
    auto r = readText(latin1, {Encoding::Latin1, Encoding::Utf8});
    EXPECT_EQ(r.message(0).signalAt(0).info().unit, "\xC3\xA9");
    r = readText(latin1, {Encoding::Latin1, Encoding::Latin1});
    EXPECT_EQ(r.message(0).signalAt(0).info().unit, "\xE9");
    // Going from UTF-8 to Latin-1, C3 A9 becomes E9. The three-byte sequence E2 82 AC and the
    // stray byte 80 are dropped without a replacement character.
    r = readText("BO_ 1 M: 8 X\n SG_ S : 0|8@1+ (1,0) [0|1] \"\xC3\xA9\xE2\x82\xAC\x80\" X\n", {Encoding::Utf8, Encoding::Latin1});
    EXPECT_EQ(r.message(0).signalAt(0).info().unit, "\xE9") << "only two-byte sequences are kept";
    // Bytes from 0x80 up are word characters, not white space: a no-break space joins a name.
    r = readText("BO_ 1 A\xA0" "B: 8 X\n", {Encoding::Utf8, Encoding::Utf8});
    EXPECT_EQ(r.message(0).name(), "A\xA0" "B");
    EXPECT_EQ(r.message(0).dlc(), 8u);
}

TEST(DbcReader, NumbersIgnoreTheProcessLocale)
{
    // A null argument asks for the current locale without changing it. The answer is copied at
    // once, because a later setlocale call may overwrite the string it points to.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    // German uses a decimal comma, so a conversion that follows the locale would stop at the point
    // and read 0.5 as 0.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale installed";
    const auto r = readText("BO_ 1 M: 8 X\n SG_ S : 0|8@1+ (0.5,-1.25) [0|1e3] \"\" X\nBA_DEF_ BO_ \"F\" FLOAT 0 0;\nBA_ \"F\" BO_ 1 2.5;\n");
    // The locale belongs to the whole process. It is restored straight after the read, before any
    // expectation, so that the tests that follow run under the one they started with.
    std::setlocale(LC_ALL, saved.c_str());
    const SignalInfo& info = r.message(0).signalAt(0).info();
    EXPECT_EQ(info.factor, 0.5);
    EXPECT_EQ(info.offset, -1.25);
    EXPECT_EQ(info.maximum, 1000.0);
    EXPECT_EQ(r.message(0).attributes().at(0).value, AttributeValue::fromFloat(2.5));
}

TEST(DbcReader, LongLinesAndRunsOfQuotesAndBackslashes)
{
    // A 10 MB name, a 10 MB comment of backslashes and quotes, and a number of 10 000 digits.
    const std::string name(10 * 1024 * 1024, 'A');
    std::string runs;
    for (int i = 0; i < 1024 * 1024; ++i)
        runs += i % 3 == 0 ? "\\\"" : "\\\\\"\\";
    const std::string digits(10000, '9');
    const std::string text = "BO_ 1 " + name + ": 8 X\n SG_ S : 0|8@1+ (" + digits + ",0." + digits + ")\nCM_ BO_ 1 \"" + runs +
                             "\";\nCM_ \"" + runs + "\n";
    const auto r = readText(text);
    EXPECT_FALSE(r.ok) << "the last comment is never closed";
    ASSERT_EQ(r.network().messageCount(), 1u);
    EXPECT_EQ(r.message(0).name().size(), name.size());
    // 10000 nines before the point are far beyond the range of a double and must give infinity,
    // not an error. The same digits after "0." differ from 1 by far less than a double can show.
    EXPECT_EQ(r.message(0).signalAt(0).info().factor, std::numeric_limits<double>::infinity());
    EXPECT_NEAR(r.message(0).signalAt(0).info().offset, 1.0, 1e-12);
}
