// The window-free rules of the message list, the XML transfer log and the audit page, checked
// against small hand-built setups and message lists.
#include "messages/mainframe_appmessage.h"
#include "messages/mainframe_appmessagelist.h"
#include "transfer/mainframe_auditpage.h"
#include "transfer/mainframe_xmltransferlog.h"

#include "support/mainframe_setupfixture.h"

#include "model/setup_setupmodel.h"

#include "storage_ids.h"
#include "storage_undoproxy.h"

#include "testsupport.h"
#include "testsupport_logging.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "data/kelm_datetime.h"
#include "model/kelm_commandhistory.h"
#include "system/kelm_winapiexception.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <utility>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// The checks compare std::wstring values, so that a wide literal on the other side is compared by
// its content.
std::wstring wide(const kelm::String& text)
{
    return text.ToStdWstring();
}

// ---------------------------------------------------------------------------------------
// Messages

struct AddedReceiver : kelm::GuardedObject
{
    // Filled by the handler connected for this receiver, and read by the test while the receiver
    // is still alive.
    std::vector<std::wstring> texts;
};

// Levels 1 to 4 have a name. Zero and the values just outside that range have an empty one, but
// toString keeps both separators: level 5 with "text" gives the time, then ": ", nothing, and ":
// text".
TEST(AppLogMessageRules, LevelNamesTextsAndColumns)
{
    struct Row
    {
        std::int32_t level;
        const wchar_t* name;
    } const rows[] = {{0, L""}, {1, L"Error"}, {2, L"Warning"}, {3, L"Info"}, {4, L"Debug"}, {5, L""}, {-1, L""}};
    for (const Row& row : rows) {
        const AppLogMessage message(row.level, L"text");
        EXPECT_EQ(wide(message.levelName()), row.name) << row.level;
        // The expected string is built from the message's own timeText, so the check does not
        // depend on what time a message built without one carries.
        EXPECT_EQ(wide(message.toString()), wide(message.timeText()) + L": " + row.name + L": text") << row.level;
    }

    // A default message has level 0, the level without a name, and no text.
    const AppLogMessage empty;
    EXPECT_EQ(empty.level(), 0);
    EXPECT_TRUE(empty.text().empty());
    EXPECT_EQ(AppLogMessage::warning(L"w").level(), AppLogMessage::Warning);
    EXPECT_EQ(AppLogMessage::error(L"e").level(), AppLogMessage::Error);

    // The time is passed in here, so the formatted text can be compared with FormatDateTime of the
    // same value.
    const AppLogMessage timed(AppLogMessage::Info, L"m", kelm::nowLocal());
    EXPECT_EQ(wide(timed.timeText()), wide(kelm::FormatDateTime(timed.time())));
    EXPECT_FALSE(timed.timeText().empty());

    // The traits turn a message and a column into the cell's text. The titles checked further down
    // fix the order of the columns: time, type, message.
    const AppLogMessageTraits traits;
    EXPECT_EQ(wide(traits.getDisplayText(timed, AppLogMessageTraits::columnTime)), wide(timed.timeText()));
    EXPECT_EQ(wide(traits.getDisplayText(timed, AppLogMessageTraits::columnType)), L"Info");
    EXPECT_EQ(wide(traits.getDisplayText(timed, AppLogMessageTraits::columnMessage)), L"m");
    AppMessageList& list = appMessageList();
    ASSERT_EQ(list.columnCount(kelm::ModelIndex::invalid()), 3);
    EXPECT_EQ(wide(list.columnTitle(0, kelm::ModelIndex::invalid())), L"Time");
    EXPECT_EQ(wide(list.columnTitle(1, kelm::ModelIndex::invalid())), L"Type");
    EXPECT_EQ(wide(list.columnTitle(2, kelm::ModelIndex::invalid())), L"Message");
}

// The list is the process's one list: every check counts from the rows it had before.
TEST(AppMessageListRules, PostsAreLoggedAppendedAnnouncedInOrderAndSkipGoneReceivers)
{
    // Shared between the recording logger and the test, so the lines can be read after the posts.
    auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    AppMessageList& list = appMessageList();
    const int before = list.rowCount(kelm::ModelIndex::invalid());

    // All three signals write into one vector, so the later check covers their order among each
    // other and not just how often each one fired.
    std::vector<std::string> events;
    // Declared after events and so destroyed before it. The list outlives this test, and the
    // handlers below refer to events, so they must not run once the recorder has gone.
    AddedReceiver recorder;
    list.rowsInserted.connect(&recorder, [&events](const kelm::ModelIndex& parent, int first, int last) {
        events.push_back("inserted " + std::to_string(first) + "-" + std::to_string(last) +
                         (parent.isValid() ? " under a row" : ""));
    });
    list.changed.connect(&recorder, [&events](const kelm::ModelSelection&, const kelm::Model*) {
        events.push_back("changed");
    });
    list.appMessageAdded.connect(&recorder, [&events, &list](const AppLogMessage& message) {
        // By the time a receiver hears of the message it is already the last row.
        const int rows = list.rowCount(kelm::ModelIndex::invalid());
        // The row number is taken inside the handler. With 5 rows before the test, the first post
        // has to report "at 5", which holds only if the row was appended before the signal fired.
        events.push_back("added " + message.text().toUtf8() + " at " + std::to_string(rows - 1));
    });
    // On the heap, so that the test can end this receiver's life between the two posts.
    auto goner = std::make_unique<AddedReceiver>();
    // The handler keeps a plain pointer to its receiver. Calling it after the receiver is
    // destroyed would write into freed memory, so the list has to skip it on the second post.
    list.appMessageAdded.connect(goner.get(), [receiver = goner.get()](const AppLogMessage& message) {
        receiver->texts.push_back(wide(message.text()));
    });

    // The accented letter takes two bytes in UTF-8, C3 A9, which checks the conversion in the
    // events as well as in the log line.
    postAppError(L"first \u00e9");
    AddedReceiver* const gone = goner.get();
    // Read before the reset below; afterwards this pointer dangles and must not be used.
    EXPECT_THAT(gone->texts, ElementsAre(L"first \u00e9"));
    goner.reset();
    postAppWarning(L"second");

    const std::string at0 = std::to_string(before);
    const std::string at1 = std::to_string(before + 1);
    // The exact order for each post is row inserted, then list changed, then message announced. A
    // new signal or a swapped order fails here.
    EXPECT_THAT(events, ElementsAre("inserted " + at0 + "-" + at0, "changed", "added first \xC3\xA9 at " + at0,
                                    "inserted " + at1 + "-" + at1, "changed", "added second at " + at1));
    ASSERT_EQ(list.rowCount(kelm::ModelIndex::invalid()), before + 2);
    // Both references are taken after the last post, so no later append can move the rows they
    // refer to.
    const AppLogMessage& first = list.rowAt(before);
    const AppLogMessage& second = list.rowAt(before + 1);
    EXPECT_EQ(first.level(), AppLogMessage::Error);
    EXPECT_EQ(wide(first.text()), L"first \u00e9");
    EXPECT_EQ(second.level(), AppLogMessage::Warning);
    EXPECT_EQ(wide(second.text()), L"second");
    EXPECT_FALSE(first.timeText().empty());
    EXPECT_FALSE(first.time().isEmpty());
    // Compares the day first and the time of day second. The check is "not later" instead of
    // "earlier", because two quick posts can carry the same time.
    const auto order = [](const kelm::DateTime& t) { return std::pair{t.day, t.timeOfDay}; };
    EXPECT_LE(order(first.time()), order(second.time()));

    // One line each, the text as UTF-8, at the message's level.
    std::vector<std::string> lines;
    // Picks out the two posts by their text, so that other lines in the log do not disturb the
    // count.
    for (const std::string& line : log->lines) {
        if (line.find("first \xC3\xA9") != std::string::npos || line.find("second") != std::string::npos)
            lines.push_back(line);
    }
    // Fatal on purpose: the next checks index both lines.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0], HasSubstr("Error"));
    EXPECT_THAT(lines[1], HasSubstr("Warning"));
}

// Nothing connected by this test listens and the logger is null, so appending the row must depend
// on neither of them.
TEST(AppMessageListRules, PostingWithoutAnyViewOrLogKeepsTheMessage)
{
    const testsupport::ScopedLogger noLog(nullptr);
    AppMessageList& list = appMessageList();
    const int before = list.rowCount(kelm::ModelIndex::invalid());
    postAppMessage(AppLogMessage(AppLogMessage::Info, L"kept"));
    ASSERT_EQ(list.rowCount(kelm::ModelIndex::invalid()), before + 1);
    EXPECT_EQ(wide(list.rowAt(before).text()), L"kept");
    EXPECT_EQ(list.rowAt(before).level(), AppLogMessage::Info);
}

// ---------------------------------------------------------------------------------------
// XML transfer log

TEST(XmlTransferLogRules, LinesCarryTheLevelPrefixAndUtf8)
{
    using M = AppLogMessage;
    // A named level becomes an upper-case prefix with a colon and a space, and each message ends
    // with one newline, the last one included.
    EXPECT_EQ(mainframe::xmlTransferLogText({M(M::Info, L"a"), M(M::Error, L"\u00e9")}), "INFO: a\nERROR: \xC3\xA9\n");
    // Levels outside 1 to 4 get no prefix at all, not even a colon: level 7 with "odd" gives just
    // "odd" and a newline.
    EXPECT_EQ(mainframe::xmlTransferLogText({M(M::Warning, L"w"), M(M::Debug, L"d"), M(0, L"plain"), M(7, L"odd"),
                                             M(-2, L"neg")}),
              "WARNING: w\nDEBUG: d\nplain\nodd\nneg\n");
    // The second character lies above U+FFFF. Where wchar_t has 16 bits it is stored as two units,
    // which must be joined into one four-byte UTF-8 sequence and not converted one by one.
    EXPECT_EQ(mainframe::xmlTransferLogText({M(M::Info, L"\u6e29\U0001F600")}), "INFO: \xE6\xB8\xA9\xF0\x9F\x98\x80\n");
    // An empty list gives an empty text, without a lone newline.
    EXPECT_EQ(mainframe::xmlTransferLogText({}), "");
    // The suffix is added to the full name and the xml extension stays, so the log lies beside the
    // transferred file.
    EXPECT_EQ(wide(mainframe::xmlTransferLogPath(L"/setups/car.xml")), L"/setups/car.xml.log");
}

TEST(XmlTransferLogRules, WritesTheWholeLogInPlaceOfAnOldOneAndNothingWithoutMessages)
{
    testsupport::TempDir dir;
    const std::filesystem::path log = dir / "car.xml.log";
    // Much longer than the new log. Were the old file overwritten without being cut, the rest of
    // the x's would show up in the comparison below.
    testsupport::writeFile(log, std::string(4096, 'x'));

    using M = AppLogMessage;
    // The two flags follow from the levels in the list: the Error message sets anyError, and Info
    // sets neither of them.
    const mainframe::XmlTransferLog written =
        mainframe::writeXmlTransferLog({M(M::Info, L"a"), M(M::Error, L"\u00e9")}, mainframetest::pathOf(log));
    EXPECT_TRUE(written.written);
    EXPECT_TRUE(written.anyError);
    EXPECT_FALSE(written.anyWarning);
    EXPECT_EQ(testsupport::readFile(log), "INFO: a\nERROR: \xC3\xA9\n");
    // The temporary file it was written to is gone.
    EXPECT_THAT(testsupport::folderEntries(dir.path()), ElementsAre("car.xml.log"));

    // Writes to the same path again. The text is replaced, not appended to, and the flags tell
    // about this call's messages alone, so the earlier error no longer counts.
    const mainframe::XmlTransferLog warned = mainframe::writeXmlTransferLog({M(M::Warning, L"w")}, mainframetest::pathOf(log));
    EXPECT_FALSE(warned.anyError);
    EXPECT_TRUE(warned.anyWarning);
    EXPECT_EQ(testsupport::readFile(log), "WARNING: w\n");

    // A name not used so far, so that its absence shows that an empty list creates no file.
    const std::filesystem::path other = dir / "other.xml.log";
    const mainframe::XmlTransferLog none = mainframe::writeXmlTransferLog({}, mainframetest::pathOf(other));
    EXPECT_FALSE(none.written);
    EXPECT_FALSE(std::filesystem::exists(other));

    // Info, Debug and level 0 are written but raise no flag. Whether a log is written depends on
    // there being messages, not on their level.
    const mainframe::XmlTransferLog quiet =
        mainframe::writeXmlTransferLog({M(M::Info, L"i"), M(M::Debug, L"d"), M(0, L"z")}, mainframetest::pathOf(other));
    EXPECT_TRUE(quiet.written);
    EXPECT_FALSE(quiet.anyError);
    EXPECT_FALSE(quiet.anyWarning);
}

// A log that cannot be made leaves nothing half-written behind: neither a partial log nor the
// temporary file, and an older log stays as it was.
TEST(XmlTransferLogRules, FailedWritesThrowNamingTheFileAndLeaveNoPartialFile)
{
    testsupport::TempDir dir;
    const std::vector<AppLogMessage> messages{AppLogMessage::error(L"bad")};

    // The parent folder does not exist, so no file can be created at this path.
    const std::filesystem::path missing = dir / "missing" / "car.xml.log";
    // Caught by hand because the message is looked at too: it must name the log file. The added
    // failure reports the case where nothing is thrown.
    try {
        mainframe::writeXmlTransferLog(messages, mainframetest::pathOf(missing));
        ADD_FAILURE() << "a log in a missing folder was written";
    } catch (const kelm::WinApiException& error) {
        EXPECT_THAT(std::string(error.what()), HasSubstr("car.xml.log"));
    }

    // The log's name is taken by a folder: the rename fails after the text was written.
    const std::filesystem::path blocked = dir / "blocked.xml.log";
    // The folder has a child, so it cannot be replaced the way an empty one might be.
    std::filesystem::create_directories(blocked / "inside");
    EXPECT_THROW(mainframe::writeXmlTransferLog(messages, mainframetest::pathOf(blocked)), kelm::WinApiException);
    // The blocked folder is the sole entry: the temporary file has been removed, and the earlier
    // failed write has not created the missing folder either.
    EXPECT_THAT(testsupport::folderEntries(dir.path()), ElementsAre("blocked.xml.log"));
    EXPECT_TRUE(std::filesystem::is_directory(blocked));
}

// Outcome and direction choose the icon, heading and text. Whether a log was written changes
// nothing but the offer to open it.
TEST(XmlTransferLogRules, DialogTextsOfEachOutcomeAndDirection)
{
    using mainframe::XmlTransferOutcome;
    struct Row
    {
        XmlTransferOutcome outcome;
        bool import;
        const wchar_t* icon;
        const wchar_t* heading;
        const wchar_t* text;
    } const rows[] = {
        {XmlTransferOutcome::Failure, true, L"error.48x48.png", L"Failed to import setup",
         L"Some errors or incompatibilies were encountered during import."},
        {XmlTransferOutcome::Failure, false, L"error.48x48.png", L"Failed to export setup",
         L"Some errors or incompatibilies were encountered during export."},
        {XmlTransferOutcome::SuccessWithProblems, true, L"tick.48x48.png", L"Setup imported successfully",
         L"The setup was imported but there were errors or warnings."},
        {XmlTransferOutcome::SuccessWithProblems, false, L"tick.48x48.png", L"Setup exported successfully",
         L"The setup was exported but there were errors or warnings."},
    };
    for (const Row& row : rows) {
        // Each row runs with and without a log, eight cases in all, which shows that the texts do
        // not depend on it.
        for (const bool logWritten : {true, false}) {
            const mainframe::XmlTransferDialogTexts texts =
                mainframe::xmlTransferDialogTexts(row.outcome, row.import, logWritten);
            EXPECT_EQ(wide(texts.icon), row.icon) << row.heading;
            EXPECT_EQ(wide(texts.heading), row.heading);
            EXPECT_EQ(wide(texts.text), row.text) << row.heading;
            EXPECT_EQ(texts.offerOpenLog, logWritten) << row.heading;
        }
    }
    EXPECT_EQ(mainframe::OpenLogCommandId, 5000);
    EXPECT_EQ(mainframe::CloseCommandId, 5100);
}

// ---------------------------------------------------------------------------------------
// Audit page

// A setup over a store of its own with nothing but the setup item, so that every item the
// page shows is one the test made.
class AuditGraphRules : public testing::Test
{
protected:
    AuditGraphRules()
    {
        auto storage = std::make_unique<ObsidiaUndoProxy>();
        // The model does not exist yet, so the item is appended through the store's own handle.
        // This has to happen before the storage is moved into the model, as the pointer is empty
        // afterwards.
        const OB5_Item root = OB5_getRoot(storage->session().handle());
        EXPECT_EQ(OB5_appendItems(root, 23, 1), OB5_OK);
        m_setup = std::make_shared<SetupModel>(std::move(storage));
        // The model is given the address of a member of this fixture, so it has to be detached
        // again before that member is destroyed.
        m_setup->setUndoHandler(&m_history);
    }
    // Runs before the members are destroyed. A model still shared elsewhere would otherwise keep
    // pointing at a history that no longer exists.
    ~AuditGraphRules() override { m_setup->setUndoHandler(nullptr); }

    kelm::RCPtr<SetupItemImpl> top() const { return m_setup->setupItem(); }

    // Appends an item of the type below the parent and names it. The returned counted pointer lets
    // a test change or remove the item later.
    static kelm::RCPtr<SetupItemImpl> add(SetupItemImpl& parent, std::uint16_t typeId, const kelm::String& name,
                                          const kelm::String& units = {})
    {
        kelm::RCPtr<SetupItemImpl> item = parent.appendChild(typeId);
        item->setString(VID_NAME, name);
        // Without units the value is not written at all, so such an item has none instead of an
        // empty one.
        if (!units.empty())
            item->setString(VID_UNITS, units);
        return item;
    }
    // An output item directly below the setup item, which the page draws as a rounded box.
    kelm::RCPtr<SetupItemImpl> channel(const kelm::String& name, const kelm::String& units = {})
    {
        return add(*top(), TID_OUTPUT, name, units);
    }
    static void refer(SetupItemImpl& from, std::uint16_t referenceId, SetupItemImpl& to)
    {
        // A fatal assertion needs a function returning void. It leaves this helper but not the
        // calling test, which goes on with the reference missing.
        ASSERT_TRUE(from.setReference(referenceId, VID_NAME, to));
    }
    // Stored as raw bytes, with the size taken from the parameter. Changing the parameter's type
    // would therefore change the stored size as well.
    static void number(SetupItemImpl& page, std::uint16_t value) { page.setValue(VID_IDNUM, &value, sizeof value); }

    // Builds the page from the setup as it is at the call, so a test can change items and ask
    // again.
    std::string page() const { return mainframe::auditPage(top().get()); }

    // The graph's lines: everything after "graph LR;".
    static std::vector<std::string> graphLines(const std::string& page)
    {
        std::vector<std::string> lines = allLines(page);
        const auto start = std::find(lines.begin(), lines.end(), "graph LR;");
        // Not fatal, since this function returns a value. When the line is missing the result is
        // an empty list, which avoids stepping past the end.
        EXPECT_NE(start, lines.end());
        return start == lines.end() ? std::vector<std::string>{} : std::vector<std::string>(start + 1, lines.end());
    }
    static std::vector<std::string> allLines(const std::string& page)
    {
        // A final newline does not add an empty entry: "a", newline, "b", newline gives two lines.
        // That is why the last entry can be compared with the graph line directly.
        std::vector<std::string> lines;
        std::istringstream in(page);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // The graph read back: node shapes and texts by identifier, edges as "from>to" texts.
    struct Graph
    {
        struct Node
        {
            // The opening and closing brackets joined together, such as "()" for a rounded box or
            // "{{}}" for a gauge.
            std::string shape;
            std::string text;
        };
        // A list for each identifier, so that a node drawn twice shows up as two entries instead
        // of overwriting the first.
        std::map<std::string, std::vector<Node>> nodes;
        // Repeated edges are kept, so that an edge drawn twice is counted twice.
        std::vector<std::pair<std::string, std::string>> edges;
        // Lines that fit neither pattern, and nodes whose brackets do not belong together. A
        // correct page leaves this empty.
        std::vector<std::string> unknown;

        // The one identifier of the node with the text; fails when there is none or several.
        std::string id(const std::string& text) const
        {
            std::string found;
            int count = 0;
            for (const auto& [id, list] : nodes) {
                for (const Node& node : list) {
                    if (node.text == text) {
                        found = id;
                        ++count;
                    }
                }
            }
            // Catches two nodes with the same text under different identifiers, which the
            // per-identifier lists alone would not show.
            EXPECT_EQ(count, 1) << text;
            return found;
        }
        std::string shapeOf(const std::string& text) const
        {
            // For an unknown text, id gives an empty string, which is no key in the map. The shape
            // is then empty and the caller's comparison fails without reading past the end.
            const auto at = nodes.find(id(text));
            return at == nodes.end() ? std::string() : at->second.front().shape;
        }
        int edgeCount(const std::string& from, const std::string& to) const
        {
            // Takes node texts, not identifiers. Looking both up through id also checks that each
            // end exists exactly once.
            return static_cast<int>(std::count(edges.begin(), edges.end(), std::pair{id(from), id(to)}));
        }
    };
    static Graph parse(const std::string& page)
    {
        // Captures identifier, opening bracket, text and closing bracket. A line _1A("Gear") gives
        // _1A, "(", Gear and ")".
        static const std::regex node(R"re(^(_[0-9A-F]+)(\(|\[/|\[|\{\{)"(.*)"(\)|/\]|\]|\}\})$)re");
        static const std::regex edge(R"(^(_[0-9A-F]+) --> (_[0-9A-F]+)$)");
        Graph graph;
        for (const std::string& line : graphLines(page)) {
            std::smatch match;
            if (std::regex_match(line, match, node)) {
                const std::string open = match[2];
                const std::string close = match[4];
                // The pattern accepts any opening bracket with any closing one, so a mixed pair
                // such as "[)" gets through and is sorted out by this comparison.
                const std::string shape = open + close;
                if (shape != "()" && shape != "[]" && shape != "[//]" && shape != "{{}}")
                    graph.unknown.push_back(line);
                graph.nodes[match[1]].push_back({shape, match[3]});
            } else if (std::regex_match(line, match, edge)) {
                // The line "_1A --> _2B" is stored as the pair _1A, _2B: the arrow's start comes
                // first.
                graph.edges.emplace_back(match[1], match[2]);
            } else {
                graph.unknown.push_back(line);
            }
        }
        return graph;
    }

    // Declared before the model, so it is destroyed after it.
    kelm::CommandHistory m_history;
    std::shared_ptr<SetupModel> m_setup;
};

TEST_F(AuditGraphRules, HeaderInOrderOneEncodingAndNoClosingTags)
{
    // One channel gives exactly one line after the graph line, which the line count further down
    // relies on.
    channel(L"Solo");
    const std::string text = page();
    EXPECT_EQ(text.find('\r'), std::string::npos);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');

    const std::vector<std::string> lines = allLines(text);
    const std::string style = std::string("<link rel=\"stylesheet\" type=\"text/css\" href=\"") +
                              mainframe::AuditMermaidStyleUrl + "\"";
    const std::string script = std::string("src=\"") + mainframe::AuditMermaidScriptUrl + "\"";
    // Each expected header line, found after the one before it.
    const std::vector<std::function<bool(const std::string&)>> header = {
        [](const std::string& l) { return l == "<!DOCTYPE html>"; },
        [](const std::string& l) { return l == "<html>"; },
        [](const std::string& l) { return l == "<head>"; },
        [](const std::string& l) { return l.find("<meta charset=\"utf-8\"") == 0; },
        [&style](const std::string& l) { return l.rfind(style, 0) == 0; },
        [&script](const std::string& l) {
            // Nine is the length of the closing script tag. The size is tested first, because
            // subtracting nine from a shorter length would wrap around to a huge position.
            return l.rfind("<script", 0) == 0 && l.find(script) != std::string::npos && l.size() >= 9 &&
                   l.compare(l.size() - 9, 9, "</script>") == 0;
        },
        [](const std::string& l) { return l == "<script>mermaid.initialize({"; },
        [](const std::string& l) { return l == "    startOnLoad:true,"; },
        [](const std::string& l) { return l == "});</script>"; },
        [](const std::string& l) { return l == "</head>"; },
        [](const std::string& l) { return l == "<body>"; },
        [](const std::string& l) { return l == "<pre class=\"mermaid\">"; },
        [](const std::string& l) { return l == "graph LR;"; },
    };
    // Moves forward only. Each step starts behind the line the previous one matched, so the order
    // is enforced, while other lines may stand in between.
    std::size_t at = 0;
    for (std::size_t step = 0; step < header.size(); ++step) {
        while (at < lines.size() && !header[step](lines[at]))
            ++at;
        ASSERT_LT(at, lines.size()) << "header line " << step << " missing or out of order";
        ++at;
    }
    // The meta line sits inside the head; the pre and the graph follow the body at once.
    const auto line = [&lines](const std::string& l) { return std::find(lines.begin(), lines.end(), l) - lines.begin(); };
    // Stricter than the loop above: no other line may stand between the body, the pre and the
    // graph.
    EXPECT_EQ(line("<pre class=\"mermaid\">"), line("<body>") + 1);
    EXPECT_EQ(line("graph LR;"), line("<body>") + 2);
    // With the graph line at index 12 the page has 14 lines: 13 up to and including it, and one
    // for the single channel. Anything after the node would fail here.
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(line("graph LR;")) + 2) << text;
    EXPECT_THAT(std::string(mainframe::AuditMermaidScriptUrl), HasSubstr("mermaid@11."));
    EXPECT_THAT(std::string(mainframe::AuditMermaidStyleUrl), HasSubstr("mermaid@11."));
    for (const char* closing : {"</pre>", "</body>", "</html>"})
        EXPECT_EQ(text.find(closing), std::string::npos) << closing;
}

TEST_F(AuditGraphRules, AChannelAloneIsOneRoundedBox)
{
    channel(L"Solo", L"bar");
    const std::vector<std::string> lines = graphLines(page());
    ASSERT_EQ(lines.size(), 1u);
    // The units follow the name in square brackets. The identifier's value is left open; just its
    // form, an underscore and upper-case hex digits, is fixed.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"re(_[0-9A-F]+\("Solo \[bar\]"\))re"))) << lines[0];
    // The same setup gives the same page.
    EXPECT_EQ(page(), page());
}

TEST_F(AuditGraphRules, InputsGroupsSecondaryReferenceAndGaugesEachOnceWithTheirEdges)
{
    kelm::RCPtr<SetupItemImpl> speed = channel(L"Speed", L"km/h");
    kelm::RCPtr<SetupItemImpl> gear = channel(L"Gear");
    kelm::RCPtr<SetupItemImpl> wheel = add(*top(), TID_SCALAR, L"Wheel", L"Hz");
    // These units must not show up: the box for this item is labelled with its type and name
    // alone.
    kelm::RCPtr<SetupItemImpl> spare = add(*top(), TID_SCALAR, L"Spare", L"unused");
    kelm::RCPtr<SetupItemImpl> lamp = add(*top(), TID_GAUGE, L"Lamp");
    refer(*speed, 1, *gear);
    refer(*speed, 2, *wheel);
    refer(*gear, 64, *wheel);
    // Reference 65 is drawn the other way round from the inputs: the edge leaves the channel and
    // ends in a slanted box. Reference 64 above still counts as an input.
    refer(*speed, 65, *spare);

    // This group stays without references, yet it gets its box and its edge. Groups are numbered
    // from zero by position, so the two become Group.0 and Group.1.
    kelm::RCPtr<SetupItemImpl> first = speed->appendChild(TID_GROUP);
    kelm::RCPtr<SetupItemImpl> second = speed->appendChild(TID_GROUP);
    // The wheel already feeds both channels. It must stay one node with three outgoing edges and
    // not be drawn again for the group.
    refer(*second, 3, *wheel);
    refer(*second, 4, *lamp);

    // Gauges: on a numbered page, on an unnumbered second page (its position), nested below a
    // page, and outside every page.
    kelm::RCPtr<SetupItemImpl> numbered = top()->appendChild(TID_SCREEN_PAGES);
    // The stored number wins over the position: this is the first page, but its gauges read
    // "screen 7".
    number(*numbered, 7);
    kelm::RCPtr<SetupItemImpl> unnumbered = top()->appendChild(TID_SCREEN_PAGES);
    kelm::RCPtr<SetupItemImpl> dial = add(*numbered, TID_GAUGE, L"Dial", L"rpm");
    // Its page has no number and is the second one, so the zero-based position gives "screen 1".
    kelm::RCPtr<SetupItemImpl> bar = add(*unnumbered, TID_GAUGE, L"Bar");
    kelm::RCPtr<SetupItemImpl> holder = numbered->appendChild(TID_GROUP);
    // The direct parent is a group and not the page, so the page has to be found further up; the
    // label still reads "screen 7".
    kelm::RCPtr<SetupItemImpl> nested = add(*holder, TID_GAUGE, L"Nested");
    kelm::RCPtr<SetupItemImpl> loose = add(*top(), TID_GAUGE, L"Loose");
    refer(*dial, 1, *speed);
    refer(*dial, 2, *gear);
    refer(*bar, 1, *gear);
    refer(*nested, 1, *speed);
    refer(*loose, 1, *gear);

    const Graph graph = parse(page());
    // Checked first, as lines that were not understood would make the counts below meaningless.
    EXPECT_THAT(graph.unknown, IsEmpty());

    const std::string speedText = "Speed [km/h]";
    EXPECT_EQ(graph.shapeOf(speedText), "()");
    EXPECT_EQ(graph.shapeOf("Gear"), "()");
    EXPECT_EQ(graph.shapeOf("Wheel [Hz]"), "[]");
    EXPECT_EQ(graph.shapeOf(speedText + ":Group.0"), "[]");
    EXPECT_EQ(graph.shapeOf(speedText + ":Group.1"), "[]");
    EXPECT_EQ(graph.shapeOf("TID_SCALAR: Spare"), "[//]");
    EXPECT_EQ(graph.shapeOf("Gauge: Dial [rpm] - screen 7"), "{{}}");
    EXPECT_EQ(graph.shapeOf("Gauge: Bar - screen 1"), "{{}}");
    EXPECT_EQ(graph.shapeOf("Gauge: Nested - screen 7"), "{{}}");
    EXPECT_EQ(graph.shapeOf("Gauge: Loose - screen -1"), "{{}}");
    // A gauge referenced through a group member is an input there, not a gauge of the channel.
    EXPECT_EQ(graph.shapeOf("Lamp"), "[]");

    // Edges run from the source to the item that uses it, against the direction in which the
    // reference is stored.
    EXPECT_EQ(graph.edgeCount("Gear", speedText), 1);
    EXPECT_EQ(graph.edgeCount("Wheel [Hz]", speedText), 1);
    EXPECT_EQ(graph.edgeCount("Wheel [Hz]", "Gear"), 1);
    EXPECT_EQ(graph.edgeCount(speedText, speedText + ":Group.0"), 1);
    EXPECT_EQ(graph.edgeCount(speedText, speedText + ":Group.1"), 1);
    EXPECT_EQ(graph.edgeCount("Wheel [Hz]", speedText + ":Group.1"), 1);
    EXPECT_EQ(graph.edgeCount("Lamp", speedText + ":Group.1"), 1);
    EXPECT_EQ(graph.edgeCount(speedText, "TID_SCALAR: Spare"), 1);
    EXPECT_EQ(graph.edgeCount(speedText, "Gauge: Dial [rpm] - screen 7"), 1);
    EXPECT_EQ(graph.edgeCount("Gear", "Gauge: Dial [rpm] - screen 7"), 1);
    EXPECT_EQ(graph.edgeCount("Gear", "Gauge: Bar - screen 1"), 1);
    EXPECT_EQ(graph.edgeCount(speedText, "Gauge: Nested - screen 7"), 1);
    EXPECT_EQ(graph.edgeCount("Gear", "Gauge: Loose - screen -1"), 1);
    // Three inputs of channels, two groups, two inputs of the second group, one spare and five
    // gauge references make 13.
    EXPECT_EQ(graph.edges.size(), 13u);

    // Every node once: the two channels, two members, the spare, one input and the lamp, four
    // gauges.
    std::size_t nodes = 0;
    for (const auto& [id, list] : graph.nodes) {
        // One entry for each identifier means no node line is repeated, even for items reached
        // through several references.
        EXPECT_EQ(list.size(), 1u) << id << " " << list.front().text;
        nodes += list.size();
    }
    EXPECT_EQ(nodes, 11u);
}

TEST_F(AuditGraphRules, NamesAndUnitsAreEscapedAndNamesPassTheAnsiCodePage)
{
    // Angle brackets and ampersands become HTML entities, while the quote and the hash become
    // codes that start with a hash. The hash inside an inserted code must not be escaped again: a
    // quote gives "#quot;" and nothing longer.
    struct Row
    {
        const wchar_t* name;
        const wchar_t* units;
        // The text expected between the quotes of the node. A line break in a name turns into a
        // space, since it would otherwise split the node over two lines.
        std::string label;
    } const rows[] = {
        {L"a<b>c", L"", "a&lt;b&gt;c"},
        {L"x & y", L"<V>", "x &amp; y [&lt;V&gt;]"},
        {L"say \"hi\"", L"\"", "say #quot;hi#quot; [#quot;]"},
        {L"No#1", L"", "No#35;1"},
        {L"</pre><script>alert(1)</script>", L"", "&lt;/pre&gt;&lt;script&gt;alert(1)&lt;/script&gt;"},
        {L"two\nlines", L"", "two lines"},
        // Outside code page 1252 in the name: "?"; the euro sign is inside it. Units as stored.
        {L"\u00d6l \u6e29\u5ea6 \u20ac", L"\u00b0" L"C \u6e29",
         "\xC3\x96l ?? \xE2\x82\xAC [\xC2\xB0" "C \xE6\xB8\xA9]"},
    };
    static const std::regex box(R"re(^_[0-9A-F]+\("(.*)"\)$)re");
    for (const Row& row : rows) {
        kelm::RCPtr<SetupItemImpl> item = channel(row.name, row.units);
        const std::vector<std::string> lines = graphLines(page());
        // Removed before the next row adds its channel. Otherwise the second page would hold two
        // nodes and the count of one would fail.
        item->removeFromParent();
        ASSERT_EQ(lines.size(), 1u) << row.label;
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[0], match, box)) << lines[0];
        EXPECT_EQ(match[1].str(), row.label) << lines[0];
    }
}

TEST_F(AuditGraphRules, ReferencesToItemsThatAreGoneAreLeftOut)
{
    kelm::RCPtr<SetupItemImpl> speed = channel(L"Speed");
    kelm::RCPtr<SetupItemImpl> kept = add(*top(), TID_SCALAR, L"Kept");
    kelm::RCPtr<SetupItemImpl> gone = add(*top(), TID_SCALAR, L"Gone");
    kelm::RCPtr<SetupItemImpl> goneChannel = channel(L"Old");
    refer(*speed, 1, *kept);
    refer(*speed, 2, *gone);
    refer(*speed, 3, *goneChannel);
    // The second use of the same item covers the slanted box as well as the input: neither may be
    // drawn.
    refer(*speed, 65, *gone);
    // Removed after the references were set, so the references still exist but lead to nothing.
    // The counted pointer keeps the object usable for the check below.
    gone->removeFromParent();
    goneChannel->removeFromParent();
    ASSERT_FALSE(gone->isAttached());

    const Graph graph = parse(page());
    EXPECT_THAT(graph.unknown, IsEmpty());
    EXPECT_EQ(graph.shapeOf("Speed"), "()");
    EXPECT_EQ(graph.shapeOf("Kept"), "[]");
    EXPECT_EQ(graph.edgeCount("Kept", "Speed"), 1);
    // Two nodes and one edge are left. The removed channel appears neither as a box of its own nor
    // as an input of the other one.
    EXPECT_EQ(graph.nodes.size(), 2u);
    EXPECT_EQ(graph.edges.size(), 1u);
}

TEST_F(AuditGraphRules, WithoutChannelsThePageEndsAtTheGraphLine)
{
    // A null setup item is accepted and gives the header without any node.
    const std::vector<std::string> lines = allLines(mainframe::auditPage(nullptr));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "graph LR;");
    EXPECT_EQ(allLines(page()).back(), "graph LR;");
}

TEST(AuditFileNameRules, StemWithoutTheLastExtension)
{
    // The extension is looked for in the file name alone. In "/set.ups/track" the last dot belongs
    // to the folder, and cutting there would lose the name. An empty path falls back to "audit".
    struct Row
    {
        const wchar_t* setup;
        const wchar_t* page;
    } const rows[] = {
        {L"/setups/race.day2.ksm", L"race.day2.htm"},
        {L"race.day2.ksm", L"race.day2.htm"},
        {L"/set.ups/track", L"track.htm"},
        {L"/v1.2/car.ksm", L"car.htm"},
        {L"", L"audit.htm"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(wide(mainframe::auditFileName(row.setup)), row.page) << row.setup;
}

TEST_F(AuditGraphRules, WritingReplacesAnOlderPageAndAMissingFolderThrows)
{
    channel(L"Solo");
    testsupport::TempDir dir;
    // Longer than the new page, so that any rest of the old file would show in the comparison.
    testsupport::writeFile(dir / "race.day2.htm", std::string(100000, 'x'));
    const kelm::String written = mainframe::writeAuditPage(*m_setup, L"/setups/race.day2.ksm", mainframetest::pathOf(dir.path()));
    EXPECT_EQ(std::filesystem::path(written.toUtf8()), dir / "race.day2.htm");
    EXPECT_EQ(testsupport::readFile(dir / "race.day2.htm"), page());

    // The target folder is not created on demand. The setup path is empty here, which is allowed
    // in itself, so the exception comes from the folder.
    EXPECT_THROW(mainframe::writeAuditPage(*m_setup, L"", mainframetest::pathOf(dir / "missing")), kelm::WinApiException);
}

} // namespace
