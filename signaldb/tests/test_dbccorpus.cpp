// Real DBC files no one here wrote (the opendbc project), read by our reader and by an
// independent one (Debian's canmatrix, through tests/tools/dbc_reference.py): the same signals,
// line for line; and our writer's output of each read by canmatrix again gives those lines.
#include "sdb_dbcreader.h"
#include "sdb_dbcwriter.h"
#include "signaldb_testread.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace sdb::dbc;

namespace {

// The folder is fixed at compile time through a macro; the fixture below checks at run time that
// it exists.
const std::filesystem::path Corpus = SIGNALDB_OPENDBC_DIR;

// One corpus file and the totals expected of it. Both table-driven tests take the path, and the
// first also holds the totals against our reader and against the script's count line.
struct CorpusFile
{
    const char* path;  // under the corpus folder
    std::size_t messages;
    std::size_t signals;
};

// The counts as canmatrix 0.9.5 gives them.
constexpr CorpusFile Files[] = {
    {"dbc/vw_mqb.dbc", 113, 1348},
    {"dbc/tesla_can.dbc", 44, 572},
    {"dbc/ESR.dbc", 80, 868},
    {"dbc/ford_lincoln_base_pt.dbc", 331, 2150},
    {"dbc/psa_aee2010_r3.dbc", 108, 536},
    {"dbc/gm_global_a_lowspeed_1818125.dbc", 367, 3210},
    {"dbc/toyota_adas.dbc", 33, 179},
    {"dbc/mazda_rx8.dbc", 7, 17},
    {"can/tests/test.dbc", 3, 18},
};

// The outcome of one run of the reference script. An empty error means success. On failure the
// lines and the count stay empty, so error has to be checked before anything is compared.
struct Reference
{
    std::vector<std::string> lines;  // sorted
    std::string count;               // "count <messages> <signals>"
    std::string error;
};

// What canmatrix reads in a file.
Reference referenceOf(const std::filesystem::path& file)
{
    Reference reference;
    // Declared before the process starts, so that it is still in scope when the error text is read
    // back from it.
    const testsupport::TempDir temp;
    const std::filesystem::path errors = temp / "stderr.txt";
    // A shell runs this command, and the single quotes keep a path with blanks in one piece.
    // Stderr goes to a file of its own, which leaves just the lines to compare in the pipe.
    const std::string command = std::string(SIGNALDB_PYTHON) + " '" + SIGNALDB_REFERENCE_SCRIPT + "' '" + file.string() +
                                "' 2>'" + errors.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        reference.error = "cannot start " + command;
        return reference;
    }
    std::string out;
    char buffer[65536];
    // Reads until fread gives 0. Draining the output before pclose matters: a script still writing
    // to a full pipe would block.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    // Waits for the command and gives its wait status, not the plain exit code: on Linux an exit
    // with 1 appears as 256 in the error text.
    const int status = ::pclose(pipe);
    if (status != 0) {
        reference.error = command + " failed (" + std::to_string(status) + "): " + testsupport::readFile(errors);
        return reference;
    }
    std::size_t start = 0;
    // Cuts the output at each line feed. With "ab\nc" the first line ends at 2 and start moves to
    // 3; the second has no line feed, ends at size 4, and start becomes 5, which ends the loop.
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos)
            end = out.size();
        std::string line = out.substr(start, end - start);
        if (line.starts_with("count "))
            reference.count = line;
        else
            reference.lines.push_back(std::move(line));
        start = end + 1;
    }
    // Makes the comparison independent of the order in which the script lists signals.
    // sortedSignalLines orders our side by the same default string comparison.
    std::sort(reference.lines.begin(), reference.lines.end());
    return reference;
}

// Reads a file as the DBC import does: a file stream, Latin-1 converted to UTF-8.
bool readFileAsImport(Database& db, const std::filesystem::path& path, ReadReport& report)
{
    // Binary mode hands the bytes over unchanged, CR included. If the file cannot be opened the
    // stream is in a failed state, for which readStream returns false, so callers need to test
    // just the result.
    std::ifstream stream(path, std::ios::binary);
    // The source encoding comes first, the target second: a byte E9 arrives in the database as C3
    // A9.
    return readStream(db, stream, path.filename().string(), {Encoding::Latin1, Encoding::Utf8}, &report);
}

std::size_t signalCount(const Network& network)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < network.messageCount(); ++i)
        count += network.messageAt(i).signalCount();
    return count;
}

// Vectors compare element by element, so the same lines in another order would count as different.
// Any list held against Reference::lines has to go through this sort.
std::vector<std::string> sortedSignalLines(const Database& db)
{
    std::vector<std::string> lines = signaldbtest::signalLines(db);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The first line where two sorted lists differ, for a short failure message.
std::string firstDifference(const std::vector<std::string>& ours, const std::vector<std::string>& theirs)
{
    // The form with both end iterators stops at the end of the shorter list, so the lengths may
    // differ: {a, b} against {a, b, c} reports "(end)" for ours and "c" for canmatrix.
    const auto [a, b] = std::mismatch(ours.begin(), ours.end(), theirs.begin(), theirs.end());
    return "ours: " + (a == ours.end() ? std::string("(end)") : *a) +
           "\ncanmatrix: " + (b == theirs.end() ? std::string("(end)") : *b);
}

class DbcCorpus : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so a missing corpus gives this
    // message and not a series of read errors.
    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::is_directory(Corpus))
            << "the opendbc test files are missing: looked in " << Corpus.string()
            << " (set SCREENMILL_SHARED_DIR to the folder holding testdata/)";
    }
};

} // namespace

// Our reader is checked against the table, then canmatrix against the same table, then the two
// line lists against each other. An ASSERT that fails ends the whole test, so the remaining files
// are not read; an EXPECT lets the loop go on.
TEST_F(DbcCorpus, EveryFileReadsAsTheIndependentReaderReadsIt)
{
    for (const CorpusFile& file : Files) {
        SCOPED_TRACE(file.path);
        const std::filesystem::path path = Corpus / file.path;
        ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path.string();
        Database db;
        ReadReport report;
        ASSERT_TRUE(readFileAsImport(db, path, report));
        // The reader drops a signal line that has no message before it and counts it here, so zero
        // means no signal was lost that way.
        EXPECT_EQ(report.ignoredSignalLines, 0u);
        ASSERT_EQ(db.networkCount(), 1u);
        EXPECT_EQ(db.networkAt(0).messageCount(), file.messages);
        EXPECT_EQ(signalCount(db.networkAt(0)), file.signals);

        const Reference reference = referenceOf(path);
        ASSERT_TRUE(reference.error.empty()) << reference.error;
        // Rebuilds the script's totals line from the table, such as "count 113 1348" for the first
        // entry. This ties the table to canmatrix as well as to our reader.
        EXPECT_EQ(reference.count, "count " + std::to_string(file.messages) + " " + std::to_string(file.signals));
        const std::vector<std::string> ours = sortedSignalLines(db);
        // Checked separately because a failure here prints both sizes. The full comparison goes
        // through EXPECT_TRUE, since EXPECT_EQ would try to print two lists of up to 3210 lines.
        EXPECT_EQ(ours.size(), reference.lines.size());
        EXPECT_TRUE(ours == reference.lines) << firstDifference(ours, reference.lines);
    }
}

// A round trip for each file: read, write, and let canmatrix read both versions. Its two results
// are compared with each other, so a difference comes from the rewriting and not from how the two
// readers print a line.
TEST_F(DbcCorpus, OurWrittenFilesReadAsTheOriginalsInTheIndependentReader)
{
    const testsupport::TempDir temp;
    for (const CorpusFile& file : Files) {
        SCOPED_TRACE(file.path);
        const std::filesystem::path path = Corpus / file.path;
        Database db;
        ReadReport report;
        ASSERT_TRUE(readFileAsImport(db, path, report));
        ExportText text;
        // The written file is read again below as Latin-1, like the original, so it must not be
        // UTF-8: an é written as two bytes would come back as two characters. The flag is set
        // before createForExport, which takes the same text object that write uses.
        text.utf8 = false;
        db.createForExport(text);
        // Drops the "dbc/" or "can/tests/" folder, which the temporary folder does not have. The
        // file names in the table are all different, so no output replaces another.
        const std::filesystem::path out = temp / std::filesystem::path(file.path).filename();
        {
            // The inner block ends the stream's life, and with it flushes and closes the file,
            // before canmatrix and our reader open it. Without the block they could see a
            // truncated file.
            std::ofstream stream(out, std::ios::binary | std::ios::trunc);
            ASSERT_TRUE(db.write(text, stream));
        }
        const Reference original = referenceOf(path);
        const Reference rewritten = referenceOf(out);
        ASSERT_TRUE(original.error.empty()) << original.error;
        ASSERT_TRUE(rewritten.error.empty()) << rewritten.error;
        EXPECT_EQ(rewritten.count, original.count);
        EXPECT_TRUE(rewritten.lines == original.lines) << firstDifference(rewritten.lines, original.lines);

        // And our own reader takes its own output back as it took the original.
        Database back;
        ASSERT_TRUE(readFileAsImport(back, out, report));
        EXPECT_TRUE(sortedSignalLines(back) == sortedSignalLines(db));
    }
}

// Reads the same bytes with and without their CRs and expects equal results. Fields such as units,
// receivers, limits and comments are compared one by one in addition to the signal lines.
TEST_F(DbcCorpus, CrLfLinesReadAsLfLines)
{
    for (const char* name : {"dbc/ESR.dbc", "dbc/mazda_rx8.dbc"}) {
        SCOPED_TRACE(name);
        std::string bytes = testsupport::readFile(Corpus / name);
        // If the corpus had LF line ends, both texts would be identical and the test would pass
        // without testing anything.
        ASSERT_NE(bytes.find("\r\n"), std::string::npos) << "a file with CRLF line ends";
        const auto crlf = signaldbtest::readText(bytes);
        // Takes out each CR byte, not just those before an LF: remove moves the kept bytes forward
        // and erase cuts off the rest.
        bytes.erase(std::remove(bytes.begin(), bytes.end(), '\r'), bytes.end());
        const auto lf = signaldbtest::readText(bytes);
        ASSERT_TRUE(crlf.ok && lf.ok);
        // Left unsorted on purpose of the check: both lists come from our reader, so their order
        // has to agree too.
        EXPECT_EQ(signaldbtest::signalLines(*crlf.database), signaldbtest::signalLines(*lf.database));
        for (std::size_t i = 0; i < lf.network().messageCount(); ++i) {
            EXPECT_EQ(crlf.message(i).transmitter(), lf.message(i).transmitter());
            EXPECT_EQ(crlf.message(i).comment(), lf.message(i).comment());
            for (std::size_t s = 0; s < lf.message(i).signalCount(); ++s) {
                const SignalInfo& a = crlf.message(i).signalAt(s).info();
                const SignalInfo& b = lf.message(i).signalAt(s).info();
                EXPECT_EQ(a.unit, b.unit);
                EXPECT_EQ(a.receivers, b.receivers);
                EXPECT_EQ(a.minimum, b.minimum);
                EXPECT_EQ(a.maximum, b.maximum);
                EXPECT_EQ(a.comment, b.comment);
                EXPECT_EQ(a.valueDescriptions, b.valueDescriptions);
            }
        }
        EXPECT_EQ(crlf.network().name(), lf.network().name());
        EXPECT_EQ(crlf.database->attributeDefCount(), lf.database->attributeDefCount());
    }
}

// The definition's quoted default is refused, so it cannot make a message CAN FD; a message's own
// value does. The table gives this file 331 messages, so a count of 330 leaves exactly one that is
// not CAN FD.
TEST_F(DbcCorpus, FordFramesAreCanFdByTheirValuesNotTheQuotedDefault)
{
    Database db;
    ReadReport report;
    ASSERT_TRUE(readFileAsImport(db, Corpus / "dbc/ford_lincoln_base_pt.dbc", report));
    const Network& network = db.networkAt(0);
    std::size_t canFd = 0;
    std::size_t over8 = 0;
    for (std::size_t i = 0; i < network.messageCount(); ++i) {
        const Message& message = network.messageAt(i);
        canFd += message.isCanFd() ? 1 : 0;
        over8 += message.dlc() > 8 ? 1 : 0;
        if (message.isCanFd()) {
            const AttributeValue& value = message.attributes().findNamed(AttributeNames.frameFormat)->value;
            EXPECT_EQ(value.type, AttributeType::Enum);
            // An Enum value's number is the enumerator's index counted from 0, so 14 and 15 are
            // the last two of the 16 enumerators checked below.
            EXPECT_TRUE(value.number == 14 || value.number == 15) << value.number;
        }
    }
    EXPECT_EQ(canFd, 330u);
    // Classic CAN frames carry at most 8 bytes, so greater lengths show that the reader keeps the
    // CAN FD sizes as written.
    EXPECT_GT(over8, 0u) << "DLCs above 8";
    const AttributeDef* def = db.findAttributeDef(AttributeNames.frameFormat);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->type(), AttributeType::Enum) << "the quoted Enum default changes nothing";
    // An unquoted enumerator would have turned the definition into a String one with that text;
    // the quoted default leaves the type Enum and the text empty.
    EXPECT_TRUE(def->defaultValue.text.empty());
    EXPECT_EQ(def->enumValues.size(), 16u);
}

TEST_F(DbcCorpus, FilesOfOtherToolsKeepTheirFeatures)
{
    // Tesla's value lists that begin with a negative value come out empty (the flagged rule).
    Database tesla;
    ReadReport report;
    ASSERT_TRUE(readFileAsImport(tesla, Corpus / "dbc/tesla_can.dbc", report));
    const Network& network = tesla.networkAt(0);
    const struct
    {
        std::uint32_t id;
        const char* signal;
    } negativeFirst[] = {{264, "DI_torqueDriver"}, {264, "DI_torqueMotor"}, {264, "DI_motorRPM"}, {280, "DI_torqueEstimate"}};
    for (const auto& item : negativeFirst) {
        const Message* message = nullptr;
        // The condition on message ends the search at the first match, which is also the message
        // that a VAL_ record is applied to when an identifier occurs twice.
        for (std::size_t i = 0; i < network.messageCount() && !message; ++i) {
            if (network.messageAt(i).id() == item.id)
                message = &network.messageAt(i);
        }
        ASSERT_NE(message, nullptr) << item.id;
        const Signal* signal = message->findSignal(item.signal);
        ASSERT_NE(signal, nullptr) << item.signal;
        EXPECT_TRUE(signal->info().valueDescriptions.empty()) << item.signal;
    }
    // Backs up the check above: if no value list were read at all, the four lists would be empty
    // as well.
    std::size_t described = 0;
    for (std::size_t i = 0; i < network.messageCount(); ++i) {
        for (std::size_t s = 0; s < network.messageAt(i).signalCount(); ++s)
            described += network.messageAt(i).signalAt(s).info().valueDescriptions.empty() ? 0 : 1;
    }
    EXPECT_GT(described, 100u) << "the other value lists are read";

    // PSA's signals without a message sit in "VECTOR__INDEPENDENT_SIG_MSG", an extended identifier 0.
    Database psa;
    ASSERT_TRUE(readFileAsImport(psa, Corpus / "dbc/psa_aee2010_r3.dbc", report));
    // The expectations in the loop run just for a message of that name. Without this flag the test
    // would pass if there were none.
    bool independent = false;
    for (std::size_t i = 0; i < psa.networkAt(0).messageCount(); ++i) {
        const Message& message = psa.networkAt(0).messageAt(i);
        if (message.name() == "VECTOR__INDEPENDENT_SIG_MSG") {
            independent = true;
            // Bit 31 is the DBC mark of an extended identifier, and the reader keeps it in id(),
            // so the value is not a plain 0.
            EXPECT_EQ(message.id(), 0xC0000000u);
            EXPECT_EQ(message.dlc(), 0u);
            EXPECT_GT(message.signalCount(), 0u);
        }
    }
    EXPECT_TRUE(independent);

    // Non-ASCII bytes read as Latin-1 become UTF-8.
    Database vw;
    ASSERT_TRUE(readFileAsImport(vw, Corpus / "dbc/vw_mqb.dbc", report));
    bool multiplexed = false;
    std::size_t twoByte = 0;
    for (std::size_t i = 0; i < vw.networkAt(0).messageCount(); ++i) {
        const Message& message = vw.networkAt(0).messageAt(i);
        for (std::size_t s = 0; s < message.signalCount(); ++s) {
            const SignalInfo& info = message.signalAt(s).info();
            multiplexed = multiplexed || info.isMultiplexed;
            // Written as k + 1 < size because size() - 1 would wrap around for an empty comment.
            // The last byte can be left out, since a lead byte needs another one after it.
            for (std::size_t k = 0; k + 1 < info.comment.size(); ++k) {
                const auto lead = static_cast<unsigned char>(info.comment[k]);
                if (lead >= 0x80) {
                    // Latin-1 bytes 80 to FF become C2 or C3 followed by a byte from 80 to BF; E4,
                    // for example, becomes C3 A4. The mask C0 tests for such a following byte,
                    // whose top two bits are 10.
                    EXPECT_TRUE(lead == 0xC2 || lead == 0xC3 || (lead & 0xC0) == 0x80) << info.comment;
                }
                // Counts lead bytes, one for each converted character. A total above zero proves
                // that the file's comments hold such characters and that the check above had
                // something to look at.
                twoByte += lead == 0xC2 || lead == 0xC3 ? 1 : 0;
            }
        }
    }
    EXPECT_TRUE(multiplexed);
    EXPECT_GT(twoByte, 0u);
}
