// The DBC writer: the exact lines of a small database, the number forms, quoting, the Latin-1
// output, and round trips through our own reader.
#include "sdb_dbcreader.h"
#include "sdb_dbcwriter.h"
#include "signaldb_testread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

using namespace sdb::dbc;
using signaldbtest::readText;

namespace {

// Runs an export in the order used throughout these tests: the encoding flag is set first,
// createForExport fills the text object, then write sends it to the stream. The check is EXPECT
// rather than ASSERT because gtest's ASSERT macros return void and cannot be used in a function
// that returns a string; a failed write therefore still returns whatever reached the stream.
std::string written(const Database& db, bool utf8 = false)
{
    ExportText text;
    text.utf8 = utf8;
    db.createForExport(text);
    std::ostringstream out;
    EXPECT_TRUE(db.write(text, out));
    return out.str();
}

// The closing blank line belongs to the block, so an expected text continues directly with what
// follows it, "BS_:" or, without networks, two more blank lines.
const char* const SymbolBlock = "NS_ :\n"
                                "\tNS_DESC_\n\tCM_\n\tBA_DEF_\n\tBA_\n\tVAL_\n\tCAT_DEF_\n\tCAT_\n\tFILTER\n"
                                "\tBA_DEF_DEF_\n\tEV_DATA_\n\tENVVAR_DATA_\n\tSGTYPE_\n\tSGTYPE_VAL_\n"
                                "\tBA_DEF_SGTYPE_\n\tBA_SGTYPE_\n\tSIG_TYPE_REF_\n\tVAL_TABLE_\n\tSIG_GROUP_\n"
                                "\tSIG_VALTYPE_\n\tSIGTYPE_VALTYPE_\n\tSG_MUL_VAL_\n"
                                "\n";

// The lines after the signals when every message has cycle time 0 (or none).
std::string messageAttributeLines(const std::string& networkName, const std::vector<unsigned>& ids)
{
    // The spacing differs from line to line, one blank after some keywords and two after others,
    // and the comparisons are byte for byte. The network name goes in without escaping, so this
    // helper suits names that contain no quotes or backslashes.
    std::string out = "BA_DEF_  \"DBName\" STRING ;\n"
                      "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 0;\n"
                      "BA_DEF_ BO_  \"GenMsgSendType\" ENUM  \"Cyclic\",\"not_used\",\"not_used\",\"not_used\","
                      "\"not_used\",\"Cyclic\",\"not_used\",\"IfActive\",\"NoMsgSendType\";\n"
                      "BA_DEF_DEF_  \"DBName\" \"\";\n"
                      "BA_DEF_DEF_  \"GenMsgSendType\" \"Cyclic\";\n"
                      "BA_DEF_DEF_  \"GenMsgCycleTime\" 0;\n"
                      "BA_ \"DBName\" \"" + networkName + "\";\n";
    for (const unsigned id : ids) {
        // Enum values are written as an index into the list of the definition, so 0 means
        // "Cyclic". Per message the send type comes before the cycle time, the reverse of the
        // definition lines above.
        out += "BA_ \"GenMsgSendType\" BO_ " + std::to_string(id) + " 0;\n";
        out += "BA_ \"GenMsgCycleTime\" BO_ " + std::to_string(id) + " 0;\n";
    }
    return out;
}

} // namespace

TEST(DbcWriter, OneMessageDatabaseReadAndWrittenGivesItsExactLines)
{
    // The input has no NS_, BS_ or BU_ section and no cycle time. The output still carries all
    // three sections, names Vector__XXX as the node, and gives message 256 a cycle time of 0.
    const auto r = readText("BA_DEF_ \"DBName\" STRING;\n"
                            "BO_ 256 M1: 8 Vector__XXX\n"
                            " SG_ S1 : 0|8@1+ (1,0) [0|255] \"\" Vector__XXX\n"
                            "BA_ \"DBName\" \"CAN1\";\n");
    // ASSERT, not EXPECT: the database pointer is dereferenced below, so the test has to stop here
    // when reading failed.
    ASSERT_TRUE(r.ok);
    const std::string want = std::string("VERSION \"\"\n"
                                         "\n") +
                             SymbolBlock +
                             "BS_:\n"
                             "\n"
                             "BU_: Vector__XXX\n"
                             "\n"
                             "BO_ 256 M1: 8 Vector__XXX\n"
                             " SG_ S1 : 0|8@1+ (1,0) [0|255] \"\" Vector__XXX\n"
                             "\n"
                             "\n" +
                             messageAttributeLines("CAN1", {256});
    EXPECT_EQ(written(*r.database), want);
}

TEST(DbcWriter, DatabaseWithoutNetworks)
{
    const Database db;
    // With no network the BS_ and BU_ lines disappear, but the DBName definition, its default and
    // an empty value are still written.
    EXPECT_EQ(written(db), std::string("VERSION \"\"\n\n") + SymbolBlock +
                               "\n\n"
                               "BA_DEF_  \"DBName\" STRING ;\n"
                               "BA_DEF_DEF_  \"DBName\" \"\";\n"
                               "BA_ \"DBName\" \"\";\n");
}

// Two networks share one output. Each contributes its own BS_/BU_ pair, the messages follow after
// both pairs, and the single DBName value here is the second network's name. Comments, attributes,
// value texts and value types then come as separate sections rather than next to their message.
TEST(DbcWriter, EverySectionInItsOrder)
{
    Database db;
    Network& first = db.addNetwork();
    first.setName("First");
    first.nodeNames = {"Dash", "ECU"};
    Network& second = db.addNetwork();
    second.setName("Second");
    db.setComment("All \"of\" it");
    Message& engine = second.addMessage();
    // Bit 31 marks an extended identifier in DBC and stays in the written number: 0x80000100 is
    // 2147483648 + 256 = 2147483904. Every later line about this message must use the same number.
    engine.setId(0x80000100u);
    engine.setName("Engine");
    engine.setDlc(6);
    engine.setTransmitter("ECU");
    engine.setComment("The engine");
    engine.setCycleTime(20);
    SignalInfo rpm;
    rpm.name = "Rpm";
    rpm.startBit = 7;
    rpm.length = 16;
    // Byte order and sign become the "@0-" of the signal line: 0 for big endian, where little
    // endian gives 1, and "-" for signed, where unsigned gives "+".
    rpm.bigEndian = true;
    rpm.isSigned = true;
    rpm.factor = 0.5;
    rpm.offset = -10;
    // Numbers are written with six significant digits, in exponent form where that is shorter.
    // 1e-05 keeps its value, while 1234567 becomes 1.23457e+06 and loses its last digits.
    rpm.minimum = 1e-05;
    rpm.maximum = 1234567;
    rpm.unit = "1/min";
    rpm.valueType = 1;
    rpm.comment = "Engine speed";
    // Entries come out sorted by their signed key, not in the order given here: -1, 0, 1. The key
    // is then printed as unsigned 32-bit, so -1 appears first as 4294967295.
    rpm.valueTable = {{1, "One"}, {-1, "Err \"x\""}, {0, "Zero"}};
    // Neither the receivers nor the value descriptions set on the model reach the output: the
    // signal line ends in Vector__XXX instead of Dash, and the VAL_ line is built from valueTable
    // alone.
    rpm.receivers = {"Dash"};
    rpm.valueDescriptions = {{5, "not written"}};
    engine.addSignal().setInfo(rpm);
    SignalInfo temp;
    temp.name = "Temp";
    // Value type 3 yields no SIG_VALTYPE_ line, whereas the 1 of Rpm does.
    temp.valueType = 3;
    engine.addSignal().setInfo(temp);
    Message& silent = second.addMessage();
    silent.setId(7);
    silent.setName("Silent");
    // A negative cycle time means none: message 7 keeps its BO_ line but gets neither a send type
    // nor a cycle time value.
    silent.setCycleTime(-1);

    const std::string want = std::string("VERSION \"\"\n\n") + SymbolBlock +
                             "BS_:\n\n"
                             "BU_: Dash ECU\n\n"
                             "BS_:\n\n"
                             "BU_: Vector__XXX\n\n"
                             "BO_ 2147483904 Engine: 6 ECU\n"
                             " SG_ Rpm : 7|16@0- (0.5,-10) [1e-05|1.23457e+06] \"1/min\" Vector__XXX\n"
                             " SG_ Temp : 0|0@1+ (1,0) [0|0] \"\" Vector__XXX\n"
                             "BO_ 7 Silent: 8 Vector__XXX\n"
                             "\n\n"
                             "CM_ \"All \\\"of\\\" it\";\n"
                             "CM_ BO_ 2147483904 \"The engine\";\n"
                             "CM_ SG_ 2147483904 Rpm \"Engine speed\";\n"
                             "BA_DEF_  \"DBName\" STRING ;\n"
                             "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 0;\n"
                             "BA_DEF_ BO_  \"GenMsgSendType\" ENUM  \"Cyclic\",\"not_used\",\"not_used\","
                             "\"not_used\",\"not_used\",\"Cyclic\",\"not_used\",\"IfActive\",\"NoMsgSendType\";\n"
                             "BA_DEF_DEF_  \"DBName\" \"\";\n"
                             "BA_DEF_DEF_  \"GenMsgSendType\" \"Cyclic\";\n"
                             "BA_DEF_DEF_  \"GenMsgCycleTime\" 0;\n"
                             "BA_ \"DBName\" \"Second\";\n"
                             "BA_ \"GenMsgSendType\" BO_ 2147483904 0;\n"
                             "BA_ \"GenMsgCycleTime\" BO_ 2147483904 20;\n"
                             "VAL_ 2147483904 Rpm 4294967295 \"Err \\\"x\\\"\" 0 \"Zero\" 1 \"One\" ;\n"
                             "SIG_VALTYPE_ 2147483904 Rpm : 1;\n";
    EXPECT_EQ(written(db), want);
}

TEST(DbcWriter, NoCycleTimeLinesWhenEveryCycleTimeIsNegative)
{
    Database db;
    Message& message = db.addNetwork().addMessage();
    message.setCycleTime(-5);
    const std::string text = written(db);
    // Once no message has a cycle time, the attribute definitions and defaults vanish too, not
    // just the per-message values; hence the search for the bare prefix.
    EXPECT_EQ(text.find("GenMsg"), std::string::npos) << text;
    // A cycle time is written as a signed 32-bit value: 2^32 + 5 is 5.
    message.setCycleTime(4294967301);
    EXPECT_NE(written(db).find("BA_ \"GenMsgCycleTime\" BO_ 0 5;\n"), std::string::npos);
}

TEST(DbcWriter, MultiplexingAndCanFdAreKept)
{
    Database db;
    Network& network = db.addNetwork();
    Message& mux = network.addMessage();
    mux.setId(0x80000010u);
    mux.setName("Mux");
    mux.setDlc(64);
    mux.setExtendedCanFd();
    SignalInfo info;
    info.name = "Sel";
    info.isMultiplexer = true;
    mux.addSignal().setInfo(info);
    // The reset drops the multiplexer flag of Sel, so Low is purely multiplexed. Both deliberately
    // skips such a reset: it inherits the multiplexed flag and the value 2 from Low and adds the
    // multiplexer role, giving "m2M".
    info = {};
    info.name = "Low";
    info.isMultiplexed = true;
    info.multiplexValue = 2;
    mux.addSignal().setInfo(info);
    info.name = "Both";
    info.isMultiplexer = true;
    mux.addSignal().setInfo(info);
    Message& fd = network.addMessage();
    fd.setId(0x20);
    fd.setName("Fd");
    fd.setStandardCanFd();
    Message& classic = network.addMessage();
    classic.setId(0x30);
    classic.setName("Classic");
    classic.setStandardCan();

    const std::string text = written(db);
    EXPECT_NE(text.find(" SG_ Sel M : 0|0@1+"), std::string::npos) << text;
    EXPECT_NE(text.find(" SG_ Low m2 : 0|0@1+"), std::string::npos) << text;
    EXPECT_NE(text.find(" SG_ Both m2M : 0|0@1+"), std::string::npos) << text;
    // The frame format value is an index into the enum list checked below: two classic entries,
    // twelve reserved ones at 2 to 13, then StandardCAN_FD at 14 and ExtendedCAN_FD at 15.
    // Searching for one continuous string also pins the order within a message and from one
    // message to the next. 0x80000010 is 2147483664, 0x20 is 32 and 0x30 is 48.
    EXPECT_NE(text.find("BA_ \"GenMsgCycleTime\" BO_ 2147483664 0;\nBA_ \"VFrameFormat\" BO_ 2147483664 15;\n"
                        "BA_ \"GenMsgSendType\" BO_ 32 0;\nBA_ \"GenMsgCycleTime\" BO_ 32 0;\n"
                        "BA_ \"VFrameFormat\" BO_ 32 14;\nBA_ \"GenMsgSendType\" BO_ 48 0;\n"),
              std::string::npos)
        << text;
    // Classic CAN equals the attribute's default, "StandardCAN", so leaving the line out loses
    // nothing, and message 2 reads back as not CAN FD.
    EXPECT_EQ(text.find("VFrameFormat\" BO_ 48"), std::string::npos) << "classic CAN needs no line";
    EXPECT_NE(text.find("\"NoMsgSendType\";\n"
                        "BA_DEF_ BO_  \"VFrameFormat\" ENUM  \"StandardCAN\",\"ExtendedCAN\",\"reserved\","
                        "\"reserved\",\"reserved\",\"reserved\",\"reserved\",\"reserved\",\"reserved\",\"reserved\","
                        "\"reserved\",\"reserved\",\"reserved\",\"reserved\",\"StandardCAN_FD\",\"ExtendedCAN_FD\";\n"
                        "BA_DEF_DEF_  \"DBName\" \"\";\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("BA_DEF_DEF_  \"GenMsgCycleTime\" 0;\nBA_DEF_DEF_  \"VFrameFormat\" \"StandardCAN\";\n"),
              std::string::npos)
        << text;

    // Read back: the multiplex roles and the frame formats.
    const auto back = readText(text);
    ASSERT_TRUE(back.ok);
    const Message& m = back.message(0);
    EXPECT_TRUE(m.signalAt(0).info().isMultiplexer);
    EXPECT_FALSE(m.signalAt(0).info().isMultiplexed);
    EXPECT_TRUE(m.signalAt(1).info().isMultiplexed);
    EXPECT_FALSE(m.signalAt(1).info().isMultiplexer);
    EXPECT_EQ(m.signalAt(1).info().multiplexValue, 2u);
    EXPECT_TRUE(m.signalAt(2).info().isMultiplexed && m.signalAt(2).info().isMultiplexer);
    EXPECT_TRUE(m.isCanFd());
    EXPECT_EQ(m.dlc(), 64u);
    EXPECT_TRUE(back.message(1).isCanFd());
    EXPECT_FALSE(back.message(2).isCanFd());
}

TEST(DbcWriter, QuotedTextsComeBackExactly)
{
    const char* const texts[] = {
        "plain",
        "with \"quotes\"",
        "back\\slash",
        "ends in a backslash and \"quote\\",
        "\\\"",
        "\"\\n is not a line end\\t",
        "two\nlines; \"and\" a \\ run \\\\ of them",
        ";",
        "",
        "line\nend",
    };
    for (const char* text : texts) {
        Database db;
        Network& network = db.addNetwork();
        // The same text goes into each kind of quoted place: network name, unit, value text and
        // the three kinds of comment. Comments may span lines, the other places must stay on one,
        // so the expectations below differ.
        network.setName(text);
        Message& message = network.addMessage();
        message.setComment(text);
        SignalInfo info;
        info.name = "S";
        info.comment = text;
        info.unit = text;
        info.valueTable = {{1, text}};
        message.addSignal().setInfo(info);
        db.setComment(text);
        // UTF-8 on both the writing and the reading side keeps Latin-1 conversion out of this
        // test, so a difference can only come from quoting.
        const auto back = readText(written(db, true), {Encoding::Utf8, Encoding::Utf8});
        ASSERT_TRUE(back.ok) << text;
        EXPECT_EQ(back.database->comment(), text);
        EXPECT_EQ(back.message(0).comment(), text);
        const SignalInfo& got = back.message(0).signalAt(0).info();
        EXPECT_EQ(got.comment, text);
        // A one-line statement has no raw line end, and a text without a double quote no
        // escapes: its line end becomes a blank.
        std::string oneLine(text);
        // "line\nend" has no double quote, so a unit comes back as "line end". The text starting
        // with "two" contains quotes, is written with escapes, and gets its line end back even in
        // a one-line statement.
        if (oneLine.find('"') == std::string::npos)
            std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
        EXPECT_EQ(got.unit, oneLine);
        EXPECT_EQ(back.network().name(), oneLine);
        // The size check also guards the index below. It holds for the empty text as well: an
        // empty value text still produces one entry.
        ASSERT_EQ(got.valueDescriptions.size(), 1u) << text;
        EXPECT_EQ(got.valueDescriptions[0].second, oneLine);
    }
    // The texts with no form of their own.
    EXPECT_EQ(quotedText("trailing\\", false), "trailing\\ ");
    // The second argument selects the one-line form: true turns the line end into a blank, false
    // keeps it as the comment statements do.
    EXPECT_EQ(quotedText("two\nlines", true), "two lines");
    EXPECT_EQ(quotedText("two\nlines", false), "two\nlines");
    // Texts without a backslash are escaped as every DBC tool reads them.
    EXPECT_EQ(quotedText("a \"b\" c", false), "a \\\"b\\\" c");
    // Without a double quote a backslash is left single, not doubled.
    EXPECT_EQ(quotedText("a\\b", false), "a\\b");
}

TEST(DbcWriter, Latin1OutputConvertsEveryLine)
{
    Database db;
    Network& network = db.addNetwork();
    network.nodeNames = {"N\xC3\xA4"};
    Message& message = network.addMessage();
    message.setName("M\xC3\xA4");
    SignalInfo info;
    info.name = "S\xC3\xA4";
    // In order: U+00E9, which Latin-1 has as byte E9, then U+20AC and U+1F600, which it lacks,
    // then a lone continuation byte 80 and a lead byte C3 with nothing after it.
    info.unit = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x80\xC3";
    message.addSignal().setInfo(info);
    const std::string text = written(db, false);
    // A hex escape in a C++ literal takes in all hex digits that follow it, so the character after
    // "\xE4" must not be 0-9 or a-f, or the literal has to be split.
    EXPECT_NE(text.find("BU_: N\xE4\n"), std::string::npos);
    EXPECT_NE(text.find("BO_ 0 M\xE4: 8 Vector__XXX\n"), std::string::npos);
    // U+20AC and U+1F600 give "_", a stray continuation byte and a lead byte at the end vanish.
    EXPECT_NE(text.find(" SG_ S\xE4 : 0|0@1+ (1,0) [0|0] \"\xE9__\" Vector__XXX\n"), std::string::npos) << text;
    // Searching for the single byte E4 is enough, since the UTF-8 form of that letter is C3 A4 and
    // no other text in this database contains E4.
    EXPECT_EQ(written(db, true).find("\xE4"), std::string::npos) << "kept as UTF-8";

    // A Latin-1 byte read as UTF-8 is written as that byte again.
    const auto latin1 = readText("BO_ 1 M: 8 X\n SG_ S : 0|8@1+ (1,0) [0|1] \"\xE9\" X\n");
    EXPECT_NE(written(*latin1.database, false).find(" [0|1] \"\xE9\" Vector__XXX\n"), std::string::npos);

    // Read back as the import reads: Latin-1 to UTF-8.
    const auto back = readText(text);
    EXPECT_EQ(back.message(0).name(), "M\xC3\xA4");
    // Replacement is one-way: the euro sign and the emoji come back as plain underscores.
    EXPECT_EQ(back.message(0).signalAt(0).info().unit, "\xC3\xA9__");
}

TEST(DbcWriter, NumbersIgnoreTheProcessLocale)
{
    Database db;
    SignalInfo info;
    info.name = "S";
    info.factor = 0.25;
    info.maximum = 1234.5;
    db.addNetwork().addMessage().addSignal().setInfo(info);
    // A null argument only queries the C locale. The result is copied into a string because a
    // later setlocale call may overwrite the buffer it points to.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    // A failed setlocale changes nothing, so skipping here leaves no locale to restore. It also
    // comes before the std::locale constructor below, which throws for a name that is not
    // installed.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale installed";
    // Both locales matter: setlocale affects the C formatting functions, the global C++ locale is
    // picked up by streams created afterwards, including the one inside written().
    std::locale::global(std::locale("de_DE.UTF-8"));
    const std::string text = written(db);
    std::locale::global(std::locale::classic());
    // The C locale is restored last because std::locale::global with a named locale also sets the
    // C locale, to "C" in the line above, and would overwrite the saved value.
    std::setlocale(LC_ALL, saved.c_str());
    // German formatting would use a decimal comma and could group thousands, turning 1234.5 into
    // something like 1.234,5.
    EXPECT_NE(text.find("(0.25,0) [0|1234.5]"), std::string::npos) << text;
}

TEST(DbcWriter, WriteReportsAFailedStream)
{
    class Refusing : public std::streambuf
    {
    protected:
        // The buffer has no put area, so the first character already lands here. Returning eof
        // makes the stream set its error state, which write has to report as false.
        int_type overflow(int_type) override { return traits_type::eof(); }
    } refusing;
    std::ostream out(&refusing);
    Database db;
    // The export steps are spelled out because written() expects write to succeed. An empty
    // database suffices, as its fixed lines still have to be written.
    ExportText text;
    db.createForExport(text);
    EXPECT_FALSE(db.write(text, out));
}

TEST(DbcWriter, RoundTripKeepsWhatTheWriterWrites)
{
    Database db;
    Network& network = db.addNetwork();
    network.setName("Body");
    network.nodeNames = {"BCM"};
    db.setComment("Body network");
    for (unsigned m = 0; m < 3; ++m) {
        Message& message = network.addMessage();
        // Message 2 has bit 31 set and so covers an extended identifier; the other two are 0x100
        // and 0x101.
        message.setId(m == 2 ? 0x98FEF100u : 0x100u + m);
        message.setName("Msg" + std::to_string(m));
        message.setDlc(static_cast<std::uint16_t>(m == 1 ? 64 : 8));
        message.setTransmitter(m == 0 ? "" : "BCM");
        message.setComment(m == 1 ? "" : "Comment " + std::to_string(m));
        if (m == 1)
            message.setStandardCanFd();
        for (unsigned s = 0; s < 4; ++s) {
            SignalInfo info;
            info.name = "Sig" + std::to_string(m) + "_" + std::to_string(s);
            // Start bits are 7, 15, 23 and 31 with lengths 8 to 11, so signals overlap. The test
            // compares the numbers as given and does not depend on a valid layout.
            info.startBit = static_cast<std::uint16_t>(8 * s + 7);
            info.length = static_cast<std::uint16_t>(8 + s);
            info.bigEndian = s % 2 == 1;
            info.isSigned = s == 2;
            info.isMultiplexer = m == 2 && s == 0;
            info.isMultiplexed = m == 2 && s > 0;
            info.multiplexValue = info.isMultiplexed ? s : 0;
            info.valueType = static_cast<std::uint8_t>(s % 3);
            // Factors run from 0.125 to 0.5 in steps of 0.125. They are exact in binary and fit
            // into six digits, which is why the plain EXPECT_EQ on doubles below holds; a new
            // value with more digits would not come back equal.
            info.factor = 0.125 * (s + 1);
            info.offset = -40.0 * s;
            info.minimum = -1.5;
            info.maximum = 2e6;
            info.unit = s == 3 ? "%" : "km/h";
            info.comment = s == 1 ? "" : "signal \"" + info.name + "\"";
            if (s == 0)
                info.valueTable = {{-3, "Minus three"}, {0, "Zero"}, {7, "Seven"}};
            message.addSignal().setInfo(info);
        }
    }
    const auto back = readText(written(db));
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.database->comment(), "Body network");
    EXPECT_EQ(back.network().name(), "Body");
    EXPECT_EQ(back.network().nodeNames, network.nodeNames);
    // Guards the indexing in the loop; the same holds for the signal count below.
    ASSERT_EQ(back.network().messageCount(), 3u);
    for (std::size_t m = 0; m < 3; ++m) {
        const Message& want = network.messageAt(m);
        const Message& got = back.message(m);
        EXPECT_EQ(got.id(), want.id());
        EXPECT_EQ(got.name(), want.name());
        EXPECT_EQ(got.dlc(), want.dlc());
        // An empty transmitter is not restored as empty: it is written as Vector__XXX, and the
        // reader keeps that name.
        EXPECT_EQ(got.transmitter(), want.transmitter().empty() ? "Vector__XXX" : want.transmitter());
        EXPECT_EQ(got.comment(), want.comment());
        EXPECT_EQ(got.isCanFd(), want.isCanFd());
        // No cycle time was set on these messages, and the default comes back as 0 rather than as
        // a negative "none".
        EXPECT_EQ(got.cycleTime(), 0);
        ASSERT_EQ(got.signalCount(), want.signalCount());
        for (std::size_t s = 0; s < want.signalCount(); ++s) {
            const SignalInfo& w = want.signalAt(s).info();
            const SignalInfo& g = got.signalAt(s).info();
            EXPECT_EQ(g.name, w.name);
            EXPECT_EQ(g.startBit, w.startBit);
            EXPECT_EQ(g.length, w.length);
            EXPECT_EQ(g.bigEndian, w.bigEndian);
            EXPECT_EQ(g.isSigned, w.isSigned);
            EXPECT_EQ(g.isMultiplexer, w.isMultiplexer);
            EXPECT_EQ(g.isMultiplexed, w.isMultiplexed);
            EXPECT_EQ(g.multiplexValue, w.multiplexValue);
            EXPECT_EQ(g.valueType, w.valueType);
            EXPECT_EQ(g.factor, w.factor);
            EXPECT_EQ(g.offset, w.offset);
            EXPECT_EQ(g.minimum, w.minimum);
            EXPECT_EQ(g.maximum, w.maximum);
            EXPECT_EQ(g.unit, w.unit);
            EXPECT_EQ(g.comment, w.comment);
            EXPECT_EQ(g.receivers, std::vector<std::string>{"Vector__XXX"});
            // The table is copied into a vector of pairs to match the type of valueDescriptions,
            // so the comparison covers order too: -3, 0, 7. Signals without a table must come back
            // with an empty list.
            const std::vector<std::pair<std::int32_t, std::string>> table(w.valueTable.begin(), w.valueTable.end());
            EXPECT_EQ(g.valueDescriptions, table) << "value tables come back as value descriptions";
        }
    }
}
