// Any bytes as DBC text, read as Latin-1 into UTF-8 and as UTF-8 into Latin-1. When a read
// succeeds, the database written as UTF-8 and read again gives the same networks, messages,
// signals and comments: the writer's text is one the reader takes back. The import tree built
// from every database read fails only for a database without a network, and then with its
// one message, and holds a row for every signal of every message a node transmits.
#include "fuzz_support.h"

#include "import/can_importdbcmodel.h"

#include "can/setup_obdiirecords.h"

#include "base/kelm_exception.h"

#include "sdb_dbcreader.h"
#include "sdb_dbcsyntax.h"
#include "sdb_dbcwriter.h"
#include "sdb_narrowcast.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace sdb::dbc;

// Each input is raw DBC text with no header of its own, so a seed can be written as plain text.
// The short ones each aim at a few constructs, such as multiplexers, relative attribute
// definitions, an unclosed comment, a last line without a newline or a message size of 70000.
// Longer real files follow when they can be opened.
std::vector<fuzz::Bytes> fuzz::seeds()
{
    // Some texts mix line endings or encodings on purpose. In "\xE9\xC3\xA9" the first byte is a
    // letter in Latin-1 but cannot stand before 0xC3 in UTF-8, while the last two are one UTF-8
    // letter, so the two read directions see different text. The literal is split after \xA0
    // because a hex escape takes in all hex digits that follow, and the B of the name is one.
    std::vector<fuzz::Bytes> out{
        bytesOf("BO_ 2147484672 Engine: 8 ECU\n SG_ Temp : 7|8@0- (0.5,-10) [-10|117.5] \"degC\" Dash,Logger\n"),
        bytesOf("BA_DEF_ \"DBName\" STRING;\nBO_ 256 M1: 8 Vector__XXX\n SG_ S1 : 0|8@1+ (1,0) [0|255] \"\" Vector__XXX\n"
                "BA_ \"DBName\" \"CAN1\";\n"),
        bytesOf("BU_: A,B\nBO_ 1 M: 8 A\n SG_ Sel M : 0|4@1+ (1,0) [0|15] \"\" B\n SG_ Low m2 : 4|4@1+\n"
                " SG_ Both m3M : 8|8@1- (2,1)\nSIG_VALTYPE_ 1 Low : 1;\nVAL_ 1 Sel 1 \"On\" 0 \"Off\" -1 \"Err\";\n"),
        bytesOf("BO_ 5 M: 8 E\r\nSG_MUL_VAL_ 5 A B 1-1;\r\nBA_DEF_REL_ BU_SG_REL_ \"R\" INT 0 1;\r\n BO_ 6 X: 8 Y\r\n"),
        bytesOf("BO_ 1 M: 8 X\n SG_ S : 0|8@1+\nCM_ SG_ 1 S \"First line\r\nsecond; \\\"line\\\"\";\nCM_ \"db\";\n"),
        bytesOf("BO_ 1 M: 8 X\nCM_ BO_ 1 \"never closed;\nBO_ 2 Inside: 8 X\n"),
        bytesOf("BA_DEF_ BO_  \"VFrameFormat\" ENUM  \"StandardCAN\",\"ExtendedCAN\",\"reserved\",\"StandardCAN_FD\";\n"
                "BA_DEF_DEF_  \"VFrameFormat\" \"StandardCAN\";\nBO_ 3 F: 64 X\nBA_ \"VFrameFormat\" BO_ 3 3;\n"
                "BA_DEF_ BO_ \"C\" INT 0 10;\nBA_DEF_DEF_ \"C\" 2;\nBA_ \"C\" BO_ 3 5;\nBA_ \"C\" BO_ 3 6 ;\n"),
        bytesOf("BO_ 2 Big: 70000 X\n"),
        bytesOf("BO_ 1 A\xA0" "B: 8 X\n SG_ S : 0|8@1+ (1,0) [0|1] \"\xE9\xC3\xA9\" X\n"),
        bytesOf(" SG_ Lost : 0|8@1+\nBO_ 7 Last: 2 X"),
        // OBDII databases: PID names with their tokens, the bus speed and ECU addresses.
        bytesOf("BU_: Vector__XXX\nBO_ 62476 FuelRate_OBDXX_M22_X5_L2_H: 8 Vector__XXX\n SG_ FuelRate : 31|16@0+ (0.05,0) "
                "[0|3276.75] \"l/h\" Vector__XXX\nBO_ 1036 Plain: 8 Vector__XXX\nBO_ 1 _OBDXX_: 8 Vector__XXX\n"
                "BA_DEF_ BU_ \"ECU_ADDRESS\" INT -2147483648 2147483647;\nBA_DEF_ \"BUS_SPEED_KHZ\" FLOAT 0 1e300;\n"
                "BA_ \"BUS_SPEED_KHZ\" 1e300;\nBA_ \"ECU_ADDRESS\" BU_ Vector__XXX 2024;\n"),
        bytesOf("BO_ 16777215 W_OBDXX_M1234567890ABCDEF1234567890ABCDEF12345678__L99999_: 8 E\n"
                "BO_ 2 _OBDXX__OBDXX_M: 8 E\n"),
    };
    // The first 64 KB of each real file the tests read, when they are there.
    const std::filesystem::path corpus = SIGNALDB_OPENDBC_DIR;
    for (const char* name : {"dbc/vw_mqb.dbc", "dbc/tesla_can.dbc", "dbc/ESR.dbc", "dbc/ford_lincoln_base_pt.dbc",
                             "dbc/psa_aee2010_r3.dbc", "dbc/gm_global_a_lowspeed_1818125.dbc", "dbc/toyota_adas.dbc",
                             "dbc/mazda_rx8.dbc", "can/tests/test.dbc"}) {
        // Binary mode keeps CR LF pairs as they are in the file, so the reader meets the same line
        // ends.
        std::ifstream file(corpus / name, std::ios::binary);
        // A missing file costs one seed and a line on stderr; the run goes on with the others.
        if (!file) {
            std::fprintf(stderr, "no seed from %s\n", (corpus / name).c_str());
            continue;
        }
        // A file shorter than the buffer makes read() stop early and set the fail state, so
        // gcount() tells how much arrived and the resize drops the zero bytes left behind it. A
        // longer file is cut at byte 65536, possibly in the middle of a line, which is as good an
        // input as any other.
        std::string bytes(64 * 1024, '\0');
        file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<std::size_t>(file.gcount()));
        out.push_back(bytesOf(bytes));
    }
    return out;
}

namespace {

// Picks the names checkSame compares. An empty text has no character to fail on and counts as a
// word, so empty names are compared too.
bool isWord(const std::string& text)
{
    for (const char c : text) {
        if (!isWordCharacter(c))
            return false;
    }
    return true;
}

// The writer has a form for every text but one without a double quote that ends in a
// backslash (it gets a blank after it).
bool writable(const std::string& text)
{
    // The empty test has to come first, since back() needs a character. A text of a and a
    // backslash gives false; with a double quote anywhere in it, the same ending gives true.
    return text.empty() || text.back() != '\\' || text.find('"') != std::string::npos;
}

// Numbers are compared as text of six significant digits, so 0.123456789 and 0.123457 count as
// equal. Zero and minus zero do not, because they print as 0 and -0.
std::string g6(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// Walks both databases by position, so a changed order is a difference as well. At each level the
// counts are compared before the loop below them, because the loops run to the counts of the first
// database and use the same index in the second.
void checkSame(const Database& first, const Database& again, const std::string& written)
{
    // The start of the written text goes into the failure messages, cut at 4000 bytes so a large
    // database stays readable.
    const std::string where = "\nwritten:\n" + written.substr(0, 4000);
    FUZZ_CHECK(again.networkCount() == first.networkCount(), where);
    FUZZ_CHECK(again.comment() == first.comment(), fuzz::hex(first.comment()) + " / " + fuzz::hex(again.comment()) + where);
    for (std::size_t n = 0; n < first.networkCount(); ++n) {
        const Network& a = first.networkAt(n);
        const Network& b = again.networkAt(n);
        // Names that may change on the way are left out of the comparison, but everything below
        // them is still compared.
        if (writable(a.name()))
            FUZZ_CHECK(a.name() == b.name(), fuzz::hex(a.name()) + " / " + fuzz::hex(b.name()) + where);
        FUZZ_CHECK(a.messageCount() == b.messageCount(), where);
        for (std::size_t m = 0; m < a.messageCount(); ++m) {
            const Message& x = a.messageAt(m);
            const Message& y = b.messageAt(m);
            const std::string message = "message " + std::to_string(m) + where;
            FUZZ_CHECK(x.id() == y.id(), message);
            FUZZ_CHECK(x.dlc() == y.dlc(), message);
            if (isWord(x.name()))
                FUZZ_CHECK(x.name() == y.name(), message);
            FUZZ_CHECK(x.comment() == y.comment(), fuzz::hex(x.comment()) + " / " + fuzz::hex(y.comment()) + message);
            FUZZ_CHECK(x.signalCount() == y.signalCount(), message);
            for (std::size_t s = 0; s < x.signalCount(); ++s) {
                const SignalInfo& p = x.signalAt(s).info();
                const SignalInfo& q = y.signalAt(s).info();
                const std::string signal = "signal " + std::to_string(s) + " of " + message;
                if (isWord(p.name))
                    FUZZ_CHECK(p.name == q.name, signal);
                FUZZ_CHECK(p.startBit == q.startBit && p.length == q.length, signal);
                FUZZ_CHECK(p.bigEndian == q.bigEndian && p.isSigned == q.isSigned, signal);
                FUZZ_CHECK(p.isMultiplexer == q.isMultiplexer && p.isMultiplexed == q.isMultiplexed, signal);
                // The multiplex value means something only for a multiplexed signal. The flags
                // were compared just above, so testing one side is enough.
                if (p.isMultiplexed)
                    FUZZ_CHECK(p.multiplexValue == q.multiplexValue, signal);
                FUZZ_CHECK(p.valueType == q.valueType, signal);
                // DBC number text has no form for an infinity: the rest of such a line is lost.
                if (std::isfinite(p.factor) && std::isfinite(p.offset) && std::isfinite(p.minimum) &&
                    std::isfinite(p.maximum)) {
                    // One value that is not finite among the four leaves out all four comparisons
                    // for this signal, NaN included.
                    FUZZ_CHECK(g6(p.factor) == g6(q.factor) && g6(p.offset) == g6(q.offset), signal);
                    FUZZ_CHECK(g6(p.minimum) == g6(q.minimum) && g6(p.maximum) == g6(q.maximum), signal);
                }
                // Stands outside the finite test, so a signal whose numbers were passed over still
                // has its comment compared.
                FUZZ_CHECK(p.comment == q.comment, fuzz::hex(p.comment) + " / " + fuzz::hex(q.comment) + signal);
            }
        }
    }
}

// Expects bytes that readDatabase has already accepted, with the result in read. The model parses
// the same bytes again by itself, and the two results are held against each other.
void buildTree(const std::uint8_t* data, std::size_t size, const Database& read)
{
    ImportDbcModel model;
    std::size_t rows = 0;
    // Expected rows are counted through the nodes and not through the network's own message list,
    // so a message under no node adds nothing. One node with messages of 3 and 2 signals gives 5
    // rows.
    for (std::size_t n = 0; n < read.networkCount(); ++n)
        for (std::size_t i = 0; i < read.networkAt(n).nodeCount(); ++i)
            for (std::size_t m = 0; m < read.networkAt(n).nodeAt(i).messageCount(); ++m)
                rows += read.networkAt(n).nodeAt(i).messageAt(m).signalCount();
    try {
        // A false answer and an exception are different outcomes: false would mean the text did
        // not parse, which contradicts the earlier read, while an exception is accepted only under
        // the conditions in the handler below.
        FUZZ_CHECK(model.loadFromText(std::string(reinterpret_cast<const char*>(data), size), kelm::String(L"fuzz.dbc"),
                                      false),
                   "the tree's read failed where the reader's did not");
        FUZZ_CHECK(read.networkCount() != 0, "a tree without a network");
        FUZZ_CHECK(static_cast<std::size_t>(model.signalCount()) == rows, "signal rows missing");
    } catch (const kelm::Exception& error) {
        FUZZ_CHECK(read.networkCount() == 0, "the tree failed: " + error.message().toUtf8());
        FUZZ_CHECK(error.message().toUtf8() == "No CAN networks present in this file.", error.message().toUtf8());
        // After the failure the model must be empty, not left with rows from a load that was given
        // up.
        FUZZ_CHECK(model.root().childCount() == 0, "a half-built tree");
    }
}

// Every message name read as an OBDII PID, every node's address and the bus speed: the records
// keep their widths whatever the names and attributes hold.
void checkPidDescriptors(const Database& database)
{
    (void)obdiiBusSpeedKhz(database);
    for (std::size_t n = 0; n < database.networkCount(); ++n) {
        const Network& network = database.networkAt(n);
        for (std::size_t i = 0; i < network.nodeCount(); ++i) {
            const std::uint32_t address = obdiiEcuAddress(network.nodeAt(i));
            // 0x1FFFFFFF is the highest 29-bit CAN identifier and 0x7FF the highest 11-bit one;
            // the flag decides which limit applies. An address of 2024 is 0x7E8 and fits the short
            // form.
            FUZZ_CHECK((address & ObdiiExtendedFlag) ? address <= (0x1FFFFFFF | ObdiiExtendedFlag) : address <= 0x7FF,
                       network.nodeAt(i).name());
        }
        for (std::size_t m = 0; m < network.messageCount(); ++m) {
            const Message& message = network.messageAt(m);
            const ObdiiPidDescriptor descriptor = parsePidDescriptor(message.name(), message.id());
            // Mode and size must fit one byte and the PID three, however many digits the name
            // holds. The seed with forty hex digits after its M and 99999 after its L is there to
            // press on these limits.
            FUZZ_CHECK(descriptor.mode >= 0 && descriptor.mode <= 0xFF, message.name());
            FUZZ_CHECK(descriptor.size <= 0xFF, message.name());
            FUZZ_CHECK(descriptor.pid >= 0 && descriptor.pid <= 0xFFFFFF, message.name());
            FUZZ_CHECK(descriptor.baseName.size() <= message.name().size(), message.name());
        }
    }
}

// A refused input ends the pass without a complaint. An accepted one is written out and must then
// survive a second read, so each failure after the first read is a finding.
void roundTrip(const std::uint8_t* data, std::size_t size, Encodings encodings)
{
    Database first;
    bool read = false;
    // Only these two kinds of exception count as a refusal. Others leave the function uncaught,
    // and the fuzzer reports them as a crash.
    try {
        read = readDatabase(first, reinterpret_cast<const char*>(data), size, "fuzz", encodings);
    } catch (const sdb::narrow_cast_error&) {
        return;
    } catch (const std::logic_error&) {
        return;
    }
    if (!read)
        return;
    // True in the first of the two passes only, so the tree and the PID records are checked once
    // per input. They see the database as it was read, before createForExport is called on it.
    if (encodings.source == Encoding::Latin1) {
        buildTree(data, size, first);
        checkPidDescriptors(first);
    }
    ExportText text;
    // Has to be set before createForExport and write, which both take this object, and has to
    // agree with the UTF-8 source named in the second read.
    text.utf8 = true;
    first.createForExport(text);
    std::ostringstream out;
    FUZZ_CHECK(first.write(text, out), "write failed");
    const std::string written = out.str();
    Database again;
    // This read stands outside the try block above: text from the writer has no excuse for a
    // refusal, so an exception here is a failure just like a false answer.
    FUZZ_CHECK(readDatabase(again, written.data(), written.size(), "again", {Encoding::Utf8, Encoding::Utf8}),
               "the written text does not read" + written.substr(0, 4000));
    checkSame(first, again, written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Each pass builds its own databases from the raw bytes, and a refusal in the first does not
    // keep the second from running.
    roundTrip(data, size, {Encoding::Latin1, Encoding::Utf8});
    roundTrip(data, size, {Encoding::Utf8, Encoding::Latin1});
    return 0;
}
