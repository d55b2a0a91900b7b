/*
 * Pins down how the messages of an XML transfer become a log beside the XML file, and what is told
 * to the user afterwards. The tests follow the data: the log's path, the text made from the
 * messages, the file written with its error and warning flags, and the outcome drawn from those
 * flags. A last test covers the default name of an exported XML file. Tests that write use a
 * temporary folder of their own, so they share no state.
 */
#include "transfer/mainframe_xmltransferlog.h"

#include "messages/mainframe_appmessage.h"

#include "base/kelm_exception.h"
#include "base/kelm_string.h"
#include "system/kelm_winapiexception.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

using kelm::String;
using mainframe::XmlTransferLog;
using mainframe::XmlTransferMessages;
using mainframe::XmlTransferOutcome;
namespace fs = std::filesystem;

namespace {

String text(const fs::path& path)
{
    return String::fromUtf8(path.string());
}

AppLogMessage at(std::int32_t level, const wchar_t* message)
{
    return AppLogMessage(level, message);
}

} // namespace

TEST(XmlTransferLog, ThePathIsTheXmlPathWithLogAdded)
{
    // The ending is added, not swapped: "car.xml" keeps its extension and becomes "car.xml.log",
    // so the log sorts beside its XML file.
    EXPECT_EQ(mainframe::xmlTransferLogPath(L"/setups/car.xml"), String(L"/setups/car.xml.log"));
    EXPECT_EQ(mainframe::xmlTransferLogPath(L"car"), String(L"car.log"));
}

// Upper-case prefixes with a colon and a blank, none for a level outside 1 to 4; UTF-8 text;
// one line feed per message, never a carriage return, and nothing trimmed.
TEST(XmlTransferLog, OneLinePerMessageByLevel)
{
    // The untrimmed " w " gives two blanks after "WARNING:", one from the prefix and one from the
    // message. Levels 0 and 7 lie outside the range and come out bare. An empty message still
    // takes a line, with the prefix and its blank. The last characters check three-byte and
    // four-byte UTF-8.
    const XmlTransferMessages messages = {
        at(AppLogMessage::Info, L"a"),   at(AppLogMessage::Error, L"\u00e9"), at(AppLogMessage::Warning, L" w "),
        at(AppLogMessage::Debug, L"d"),  at(0, L"plain"),                    at(7, L"seven"),
        at(AppLogMessage::Info, L"\u2126 \U0001F600"), at(AppLogMessage::Error, L""),
    };
    EXPECT_EQ(mainframe::xmlTransferLogText(messages),
              "INFO: a\nERROR: \xC3\xA9\nWARNING:  w \nDEBUG: d\nplain\nseven\nINFO: \xE2\x84\xA6 \xF0\x9F\x98\x80\nERROR: \n");
    EXPECT_EQ(mainframe::xmlTransferLogText({}), "");
}

TEST(XmlTransferLog, WritesTheFileWholeAndNotesErrorsAndWarnings)
{
    const testsupport::TempDir dir;
    const fs::path log = dir / "car.xml.log";
    // The old content is longer than the new, so a write that did not replace the whole file would
    // leave a readable tail behind.
    testsupport::writeFile(log, "an older, longer log of an earlier transfer\n");

    const XmlTransferLog written =
        mainframe::writeXmlTransferLog({at(AppLogMessage::Info, L"a"), at(AppLogMessage::Error, L"\u00e9")}, text(log));
    EXPECT_EQ(testsupport::readFile(log), "INFO: a\nERROR: \xC3\xA9\n");
    EXPECT_TRUE(written.written);
    EXPECT_TRUE(written.anyError);
    EXPECT_FALSE(written.anyWarning);
    // Nothing of the temporary file is left beside it.
    EXPECT_EQ(testsupport::folderEntries(dir.path()), std::vector<std::string>{"car.xml.log"});

    struct Case
    {
        XmlTransferMessages messages;
        bool error;
        bool warning;
    } cases[] = {
        {{at(AppLogMessage::Info, L"i"), at(AppLogMessage::Debug, L"d"), at(0, L"z")}, false, false},
        {{at(AppLogMessage::Warning, L"w")}, false, true},
        {{at(AppLogMessage::Warning, L"w"), at(AppLogMessage::Error, L"e")}, true, true},
    };
    // Each case writes over the same log, so the flags must come from the messages of that call
    // alone: the error of the first write must not show in the first case.
    for (const Case& c : cases) {
        const XmlTransferLog result = mainframe::writeXmlTransferLog(c.messages, text(log));
        EXPECT_TRUE(result.written);
        EXPECT_EQ(result.anyError, c.error);
        EXPECT_EQ(result.anyWarning, c.warning);
    }
}

TEST(XmlTransferLog, AnEmptyListWritesNoFile)
{
    const testsupport::TempDir dir;
    const XmlTransferLog log = mainframe::writeXmlTransferLog({}, text(dir / "car.xml.log"));
    // No messages is not an error: nothing is thrown, and the flag tells the caller that there is
    // no log to open.
    EXPECT_FALSE(log.written);
    EXPECT_FALSE(fs::exists(dir / "car.xml.log"));
}

// A folder that is missing or cannot be written in: the file error, naming the log, and no
// file.
TEST(XmlTransferLog, AnUnwritableFolderThrowsTheFileError)
{
    const testsupport::TempDir dir;
    const fs::path missing = dir / "gone" / "car.xml.log";
    try {
        mainframe::writeXmlTransferLog({at(AppLogMessage::Error, L"e")}, text(missing));
        FAIL() << "no error";
    } catch (const kelm::WinApiException& e) {
        EXPECT_NE(e.message().Find(text(missing)), wxNOT_FOUND) << e.message();
        EXPECT_NE(e.code(), 0);
    }
    // Root passes the permission check whatever the folder's mode, so the write would succeed and
    // the expectation fail. Mode 0500 lets the folder be listed, which the later check for
    // leftovers needs, but not written in.
    if (geteuid() != 0) {
        fs::create_directory(dir / "locked");
        chmod((dir / "locked").c_str(), 0500);
        EXPECT_THROW(mainframe::writeXmlTransferLog({at(AppLogMessage::Error, L"e")}, text(dir / "locked" / "x.log")),
                     kelm::WinApiException);
        chmod((dir / "locked").c_str(), 0700);
        EXPECT_TRUE(fs::is_empty(dir / "locked"));
    }
}

TEST(XmlTransferOutcome, ByWhatCameBackAndWhatTheLogHolds)
{
    // Without a setup the outcome is Failure whatever the log holds. With one, an error or a
    // warning gives SuccessWithProblems, and a log of harmless messages stays Quiet, just like no
    // log.
    struct Case
    {
        bool setup;
        XmlTransferLog log;
        XmlTransferOutcome outcome;
    } cases[] = {
        {false, {false, false, false}, XmlTransferOutcome::Failure},
        {false, {true, true, false}, XmlTransferOutcome::Failure},
        {false, {true, false, false}, XmlTransferOutcome::Failure},
        {true, {false, false, false}, XmlTransferOutcome::Quiet},
        {true, {true, false, false}, XmlTransferOutcome::Quiet},
        {true, {true, false, true}, XmlTransferOutcome::SuccessWithProblems},
        {true, {true, true, false}, XmlTransferOutcome::SuccessWithProblems},
        {false, {true, true, true}, XmlTransferOutcome::Failure},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mainframe::xmlTransferOutcome(c.setup, c.log), c.outcome)
            << c.setup << c.log.written << c.log.anyError << c.log.anyWarning;
    }
}

// Every extension of the name goes, the folder stays, whatever dots the folders have.
TEST(XmlTransferDefaults, TheExportFileIsTheSetupPathWithoutItsExtensions)
{
    // The name is cut at its first dot after the first character: "race.a.b.c" becomes "race.xml",
    // while ".hidden.ksm" keeps its leading dot. Dots in folders such as "v2.0" must not count,
    // and an empty path stays empty instead of becoming ".xml".
    struct Case
    {
        const wchar_t* setup;
        const wchar_t* xml;
    } cases[] = {
        {L"C:\\Setups\\track.day1.ksm", L"C:\\Setups\\track.xml"},
        {L"/home/u/Setups/track.day1.px76.ksm", L"/home/u/Setups/track.xml"},
        {L"/home/u/v2.0/car.ksm", L"/home/u/v2.0/car.xml"},
        {L"/home/u/noext", L"/home/u/noext.xml"},
        {L"/home/u/.hidden.ksm", L"/home/u/.hidden.xml"},
        {L"car.ksm", L"car.xml"},
        {L"track.day1.ksm", L"track.xml"},
        {L"/setups/track.ksm", L"/setups/track.xml"},
        {L"/set.ups/v2.0/race.a.b.c", L"/set.ups/v2.0/race.xml"},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mainframe::defaultXmlExportPath(c.setup), String(c.xml)) << c.setup;
}
