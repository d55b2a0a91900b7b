/*
 * Checks the logger from the text of a single line up to its behaviour while the process exits. A
 * logger turns the arguments of a call into one numbered, timed line and hands it to its policy,
 * which records it, writes it to a file, holds it back or counts it, depending on the test. Most
 * checks then parse the recorded or stored lines back into their parts. The later tests replace
 * the installed logger while threads use it, and run child processes to observe what remains of it
 * during static destruction.
 */
#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "system/kelm_path.h"

#include "testsupport.h"
#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iomanip>
#include <locale>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using kelm::logging::FileLoggerPolicy;
using kelm::logging::Level;
using kelm::logging::Logger;
using kelm::logging::LoggerPolicy;
using testsupport::RecordedLog;
using testsupport::recordingLogger;
using testsupport::RecordingPolicy;

namespace {

// Hands lines to a file policy and records what it was handed, whether written or dropped.
class TeePolicy : public LoggerPolicy
{
public:
    TeePolicy(std::unique_ptr<LoggerPolicy> inner, std::shared_ptr<RecordedLog> state)
        : m_inner(std::move(inner)), m_state(std::move(state))
    {
    }
    void write(const std::string& line) override
    {
        m_state->lines.push_back(line);
        m_inner->write(line);
    }
    // Passes straight through and leaves no entry in flushedAt, so the shared record tells about
    // lines only.
    void flush() override { m_inner->flush(); }

private:
    std::unique_ptr<LoggerPolicy> m_inner;
    // Shared with the test, which reads it after the logger has destroyed this policy.
    std::shared_ptr<RecordedLog> m_state;
};

// The five groups are what parse turns into a ParsedLine. The level group may be empty, because an
// unknown level is written as "<>", and the numbers may be wider than seven digits. The expression
// is compiled once and reused, as some tests match thousands of lines.
const std::regex& lineShape()
{
    // number, local time with a two-digit day, milliseconds, level word, text.
    static const std::regex shape(
        R"(^(\d{7,}) < ((?:Sun|Mon|Tue|Wed|Thu|Fri|Sat) (?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) )"
        R"(\d{2} \d{2}:\d{2}:\d{2} \d{4}) - (\d{7,}) > ~ <([A-Za-z]*)> :(.*)$)");
    return shape;
}

struct ParsedLine
{
    unsigned long long number = 0;
    std::string time;
    long long millis = 0;
    std::string level;
    std::string text;
};

ParsedLine parse(const std::string& line)
{
    std::smatch m;
    EXPECT_TRUE(std::regex_match(line, m, lineShape())) << line;
    // The expectation above records a failure but does not stop the function. Without this return,
    // std::stoull would get an empty string and throw.
    if (m.empty())
        return {};
    return {std::stoull(m[1]), m[2], std::stoll(m[3]), m[4], m[5]};
}

// The lines of a log file, each of which must end in "\r\n".
std::vector<std::string> fileLines(const std::filesystem::path& path)
{
    const std::string bytes = testsupport::readFile(path);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        // An unterminated tail is reported and left out. The break below is also what ends the
        // loop then: npos + 2 wraps round to 1 and would send the search back to the start of the
        // file.
        EXPECT_NE(end, std::string::npos) << "unterminated line at byte " << start;
        if (end == std::string::npos)
            break;
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The time text as the C library formats it in the classic locale.
std::string expectedTimeText(std::time_t t)
{
    std::tm tm{};
    // Converts in the current time zone into a struct of the caller, so nothing is shared with
    // other threads.
    localtime_r(&t, &tm);
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::put_time(&tm, "%a %b %d %H:%M:%S %Y");
    return text.str();
}

} // namespace

TEST(LoggingLevel, Words)
{
    struct Case { int level; const char* word; } cases[] = {
        {1, "Error"}, {2, "Warning"}, {3, "Info"}, {4, "Debug"}, {0, ""}, {5, ""}, {-1, ""},
    };
    // A level outside 1 to 4 must give an empty string and not a null pointer, which EXPECT_STREQ
    // would tell apart.
    for (const auto& c : cases)
        EXPECT_STREQ(kelm::logging::levelWord(static_cast<Level>(c.level)), c.word) << c.level;
}

TEST(LoggingTimeText, DayOfMonthHasTwoDigitsAndNamesAreEnglish)
{
    const testsupport::ScopedTimeZone utc("UTC");
    struct Case { std::time_t time; const char* text; } cases[] = {
        {1709647651, "Tue Mar 05 14:07:31 2024"},
        {0, "Thu Jan 01 00:00:00 1970"},
        {1735689599, "Tue Dec 31 23:59:59 2024"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kelm::logging::localTimeText(c.time), c.text);
        // Three letters, three letters, two digits, eight characters of time and four digits of
        // year, with four spaces between them: 3 + 3 + 2 + 8 + 4 + 4 = 24.
        EXPECT_EQ(kelm::logging::localTimeText(c.time).size(), 24u);
    }
}

TEST(LoggingTimeText, FollowsTheLocalTimeZone)
{
    // POSIX zone strings count the offset westward, so -3 lies east of UTC and 14:07:31 becomes
    // 17:07:31.
    const testsupport::ScopedTimeZone zone("XST-3");   // three hours east of UTC
    EXPECT_EQ(kelm::logging::localTimeText(1709647651), "Tue Mar 05 17:07:31 2024");
}

TEST(LoggerInstall, InstanceFollowsInstallAndUninstall)
{
    // Takes out whatever logger was there, so the test starts from none, and keeps it to be
    // installed again at the end.
    auto previous = Logger::uninstall();
    EXPECT_EQ(Logger::instance(), nullptr);
    EXPECT_FALSE(Logger::exists());

    auto state = std::make_shared<RecordedLog>();
    auto first = recordingLogger(state);
    const Logger* const firstRaw = first.get();
    Logger::install(std::move(first));
    EXPECT_EQ(Logger::instance().get(), firstRaw);
    EXPECT_TRUE(Logger::exists());

    // Installing a second logger destroys the first, which in turn destroys its policy.
    std::weak_ptr<RecordedLog> watch = state;
    // Gives up the test's own reference. From here on only the first logger's policy keeps the
    // record alive, so its expiry proves that both were destroyed.
    state.reset();
    Logger::install(recordingLogger(std::make_shared<RecordedLog>()));
    // The second logger was built before install could drop the first, so the two existed together
    // and cannot share an address.
    EXPECT_NE(Logger::instance().get(), firstRaw);
    EXPECT_TRUE(watch.expired());

    auto removed = Logger::uninstall();
    EXPECT_NE(removed, nullptr);
    EXPECT_FALSE(Logger::exists());
    EXPECT_EQ(Logger::uninstall(), nullptr);
    if (previous)
        Logger::install(std::move(previous));
}

TEST(LoggerLine, HeaderLevelAndArgumentsMakeOneLine)
{
    auto state = std::make_shared<RecordedLog>();
    Logger logger(std::make_unique<RecordingPolicy>(state), 41, 1);

    const std::time_t before = std::time(nullptr);
    logger.log(Level::Warning, "abc");
    const std::time_t after = std::time(nullptr);

    ASSERT_EQ(state->lines.size(), 1u);
    const ParsedLine line = parse(state->lines[0]);
    EXPECT_EQ(state->lines[0].substr(0, 10), "0000041 < ");
    EXPECT_EQ(line.level, "Warning");
    EXPECT_EQ(line.text, "abc");
    // The clock may pass to the next second during the call, so any second from before to after is
    // accepted.
    bool timeMatches = false;
    for (std::time_t t = before; t <= after; ++t)
        timeMatches = timeMatches || line.time == expectedTimeText(t);
    EXPECT_TRUE(timeMatches) << line.time;
}

TEST(LoggerLine, ArgumentsAreWrittenBackToBack)
{
    auto state = std::make_shared<RecordedLog>();
    Logger logger(std::make_unique<RecordingPolicy>(state), 0, 1);
    // The explicit length keeps the NUL in the middle; built from the literal alone, the string
    // would end after "a".
    const std::string withNul("a\0b", 3);
    const char* noText = nullptr;

    struct Case { std::string want; } cases[] = {
        {"count=42 of -7 size 18446744073709551615"},
        {"ratio 0.5 1e+20 1234567"},
        {"narrow: caf\xE9 String: caf\xE9 wide: caf\xE9 ?!"},
        {std::string("a\0b|", 4)},
        {"x"},
    };
    logger.log(Level::Info, "count=", 42, " of ", -7, " size ", UINT64_MAX);
    logger.log(Level::Info, "ratio ", 0.5, " ", 1e20, " ", 1234567);
    // Wide text of each kind ends up in the same single-byte form as the narrow argument: e-acute
    // becomes E9, and the CJK character, which has no byte there, becomes "?".
    logger.log(Level::Info, "narrow: caf\xE9", " String: ", kelm::String(L"caf\u00e9"),
               " wide: ", L"caf\u00e9", L' ', std::wstring(L"\u4e2d"), L'!');
    logger.log(Level::Info, withNul, '|');
    // A null character pointer adds nothing to the line, and the argument after it is still
    // written.
    logger.log(Level::Info, noText, "x");

    ASSERT_EQ(state->lines.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(parse(state->lines[i]).text, cases[i].want) << i;
}

TEST(LoggerLine, NumbersIgnoreTheGlobalLocale)
{
    // With this facet a stream would write 1234567 as "1.234.567" and 2.5 as "2,5", so any use of
    // the global locale shows up in the text.
    struct GroupingPunct : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    // The locale owns and deletes its facets.
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new GroupingPunct));
    auto state = std::make_shared<RecordedLog>();
    {
        // Created after the global locale was changed, because a stream takes its locale when it
        // is constructed. The large first number puts the header's counter to the same test as the
        // arguments.
        Logger logger(std::make_unique<RecordingPolicy>(state), 12345678, 1);
        logger.log(Level::Info, 1234567, " ", 2.5);
    }
    // Put back before the assertions: a failing ASSERT leaves the function and would otherwise
    // pass the changed locale on to later tests.
    std::locale::global(previous);
    ASSERT_EQ(state->lines.size(), 1u);
    EXPECT_EQ(state->lines[0].substr(0, 8), "12345678");
    EXPECT_EQ(parse(state->lines[0]).text, "1234567 2.5");
}

TEST(LoggerLine, CounterPaddingWidthAndWrap)
{
    // Seven digits are a minimum width, not a limit: 9999999 is followed by the eight digits of
    // 10000000. The counter has 32 bits, so 4294967295 is followed by 0, padded again to seven
    // digits.
    struct Case { std::uint32_t first; const char* numbers[2]; } cases[] = {
        {0, {"0000000", "0000001"}},
        {9999999, {"9999999", "10000000"}},
        {4294967295u, {"4294967295", "0000000"}},
    };
    for (const auto& c : cases) {
        auto state = std::make_shared<RecordedLog>();
        Logger logger(std::make_unique<RecordingPolicy>(state), c.first, 1);
        logger.log(Level::Info, "a");
        logger.log(Level::Info, "b");
        ASSERT_EQ(state->lines.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            const std::string& line = state->lines[i];
            EXPECT_EQ(line.substr(0, line.find(' ')), c.numbers[i]) << c.first;
            // Called for its check alone, that a line with a wider number still has the usual
            // shape.
            parse(line);
        }
    }
}

TEST(LoggerLine, MillisecondsNeverGoBack)
{
    auto state = std::make_shared<RecordedLog>();
    Logger logger(std::make_unique<RecordingPolicy>(state), 0, 1);
    for (int i = 0; i < 20; ++i)
        logger.log(Level::Debug, i);
    long long last = 0;
    for (const std::string& line : state->lines) {
        const ParsedLine parsed = parse(line);
        // Equal values are allowed, since several lines can fall within one millisecond.
        EXPECT_GE(parsed.millis, last);
        last = parsed.millis;
    }
}

TEST(LoggerFlush, LinesAtOrBelowTheFlushLevelAreFlushedAtOnce)
{
    // The comparison is by number: with a flush level of 1, levels 1, 0 and -3 are flushed, while
    // 2 and above wait. Whether the level has a word plays no part in it.
    struct Case { int level; const char* word; bool flushed; } cases[] = {
        {1, "Error", true}, {2, "Warning", false}, {3, "Info", false}, {4, "Debug", false},
        {7, "", false},     {0, "", true},         {-3, "", true},
    };
    for (const auto& c : cases) {
        auto state = std::make_shared<RecordedLog>();
        Logger logger(std::make_unique<RecordingPolicy>(state), 0, 1);
        logger.log(static_cast<Level>(c.level), "m");
        ASSERT_EQ(state->lines.size(), 1u);
        const ParsedLine line = parse(state->lines[0]);
        EXPECT_EQ(line.level, c.word) << c.level;
        EXPECT_NE(state->lines[0].find(std::string("<") + c.word + "> :m"), std::string::npos);
        EXPECT_EQ(state->flushedAt.size(), c.flushed ? 1u : 0u) << c.level;
        logger.flush();
        // An entry in flushedAt is the number of lines present at that flush, so it is 1 here
        // whether or not the line had already been flushed.
        EXPECT_EQ(state->flushedAt.back(), 1u);
    }
}

TEST(LoggerFlush, HigherFlushLevelFlushesMore)
{
    auto state = std::make_shared<RecordedLog>();
    Logger logger(std::make_unique<RecordingPolicy>(state), 0, 3);
    logger.log(Level::Info, "i");
    logger.log(Level::Debug, "d");
    // Info is 3 and reaches the flush level, which leaves one entry made after the first line;
    // Debug is 4 and adds none.
    EXPECT_EQ(state->flushedAt, std::vector<std::size_t>{1});
}

namespace {

// A policy whose writes wait until released, so a test can hold the line lock of a logger
// from another thread.
class GatePolicy : public LoggerPolicy
{
public:
    explicit GatePolicy(std::shared_ptr<RecordedLog> state) : m_state(std::move(state)) {}
    void write(const std::string& line) override
    {
        // Set before the wait, so that the test knows the writer is inside the call and therefore
        // holds the logger's lock.
        m_entered.store(true);
        while (!m_open.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_state->lines.push_back(line);
    }
    void flush() override { m_state->flushedAt.push_back(m_state->lines.size()); }

    bool entered() const { return m_entered.load(); }
    void open() { m_open.store(true); }

private:
    std::shared_ptr<RecordedLog> m_state;
    // Both flags are atomic because the test thread uses them while the writer is still inside
    // write.
    std::atomic<bool> m_entered{false};
    std::atomic<bool> m_open{false};
};

} // namespace

// The crash handler's flush: it never waits for a line being written on another thread.
TEST(LoggerFlush, TryFlushGivesUpWhileALineIsBeingWritten)
{
    auto state = std::make_shared<RecordedLog>();
    auto gate = std::make_unique<GatePolicy>(state);
    // The logger takes over ownership below; this pointer stays usable for as long as the logger
    // lives.
    GatePolicy* gatePtr = gate.get();
    // With a flush level of 0 the Info line does not flush by itself, so an entry in flushedAt can
    // come only from tryFlush.
    Logger logger(std::move(gate), 0, 0);

    std::thread writer([&logger] { logger.log(Level::Info, "held"); });
    // Without this wait tryFlush could run before the writer has taken the lock, and would then
    // succeed.
    while (!gatePtr->entered())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(logger.tryFlush());
    EXPECT_TRUE(state->flushedAt.empty());
    gatePtr->open();
    // Joined before the record is read again, as its vectors have no lock of their own.
    writer.join();

    EXPECT_TRUE(logger.tryFlush());
    EXPECT_EQ(state->flushedAt, std::vector<std::size_t>{1});
    EXPECT_TRUE(Logger(nullptr, 0, 1).tryFlush());   // nothing to flush, but the lock was free
}

TEST(LoggerFlush, TryFlushInstanceFlushesTheInstalledLoggerOnly)
{
    {
        testsupport::ScopedLogger none(nullptr);
        EXPECT_FALSE(Logger::tryFlushInstance());
    }
    auto state = std::make_shared<RecordedLog>();
    // Logging the Info line must not flush here; the single entry expected below then belongs to
    // tryFlushInstance.
    testsupport::ScopedLogger installed(recordingLogger(state, 0, 0));
    Logger::instance()->log(Level::Info, "line");
    EXPECT_TRUE(Logger::tryFlushInstance());
    EXPECT_EQ(state->flushedAt, std::vector<std::size_t>{1});
}

TEST(LogFileName, UtcStampAndMaskedRandom)
{
    using namespace std::chrono;
    const auto when = sys_days{year{2024} / 3 / 5} + hours{23} + minutes{7} + seconds{9};
    const struct
    {
        // The number is combined with the mask by a bitwise AND, not a remainder: 12345 is 0x3039,
        // and 0x3039 & 0x2710 is 0x2010, or 8208. The result lies between 0 and 10000, so a
        // negative input puts no second minus sign into the name.
        int random;
        const char* name;
    } cases[] = {
        {0, "20240305T230709-0.log"},
        {0x7FFFFFFF, "20240305T230709-10000.log"},
        {12345, "20240305T230709-8208.log"},   // 12345 & 0x2710
        {-1, "20240305T230709-10000.log"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::logging::logFileName(when, c.random).toUtf8(), c.name) << c.random;
}

namespace {

// Counts how often a line formats it.
struct FormattingProbe
{
    // Points at a counter of the test, which must outlive the log call.
    int* count;
};

std::ostream& operator<<(std::ostream& out, const FormattingProbe& probe)
{
    ++*probe.count;
    return out << "probe";
}

} // namespace

// Without a policy a call neither fails nor does any work: its arguments are not even
// formatted. The same call with a policy formats them once and writes the line.
TEST(LoggerNoPolicy, CallsNeitherFailNorFormatTheirArguments)
{
    int formatted = 0;
    Logger silent(nullptr, 0, 1);
    EXPECT_NO_THROW(silent.log(Level::Error, "lost ", FormattingProbe{&formatted}));
    EXPECT_NO_THROW(silent.logException(L"lost"));
    EXPECT_NO_THROW(silent.flush());
    EXPECT_EQ(formatted, 0);

    auto state = std::make_shared<RecordedLog>();
    Logger logger(std::make_unique<RecordingPolicy>(state), 0, 1);
    logger.log(Level::Error, "kept ", FormattingProbe{&formatted});
    EXPECT_EQ(formatted, 1);
    ASSERT_EQ(state->lines.size(), 1u);
    EXPECT_EQ(parse(state->lines[0]).text, "kept probe");
}

TEST(LoggerException, LineCarriesThePrefixAndTheAnsiMessage)
{
    auto state = std::make_shared<RecordedLog>();
    Logger logger(std::make_unique<RecordingPolicy>(state), 0, 1);
    logger.logException(kelm::String(L"bad \u00e9 \u4e2d"));
    ASSERT_EQ(state->lines.size(), 1u);
    const ParsedLine line = parse(state->lines[0]);
    EXPECT_EQ(line.level, "Error");
    EXPECT_EQ(line.text, "kelm::Exception: bad \xE9 ?");
    EXPECT_EQ(state->flushedAt, std::vector<std::size_t>{1});
}

TEST(FileLoggerPolicy, ErrorsReachTheDiskAtOnceOthersOnFlush)
{
    testsupport::TempDir dir;
    const auto path = dir / "run.log";
    Logger logger(std::make_unique<FileLoggerPolicy>(kelm::pathFromFs(path)), 0, 1);

    logger.log(Level::Error, "first ", 1);
    std::vector<std::string> lines = fileLines(path);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(parse(lines[0]).text, "first 1");
    EXPECT_EQ(parse(lines[0]).level, "Error");

    logger.log(Level::Warning, "second");
    // The warning is above the flush level and still sits in a buffer, so reading the file shows
    // the first line alone.
    EXPECT_EQ(fileLines(path).size(), 1u);

    logger.flush();
    // regex_match has to cover the whole file, so these are exactly two lines with nothing before,
    // between or after them.
    const std::regex wholeFile(
        "(\\d{7} < (Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
        "\\d{2} \\d{2}:\\d{2}:\\d{2} \\d{4} - \\d{7} > ~ <(Error|Warning)> :[^\r\n]*\r\n){2}");
    EXPECT_TRUE(std::regex_match(testsupport::readFile(path), wholeFile));
    lines = fileLines(path);
    ASSERT_EQ(lines.size(), 2u);
    const ParsedLine second = parse(lines[1]);
    EXPECT_EQ(second.number, 1u);
    EXPECT_EQ(second.level, "Warning");
    EXPECT_EQ(second.text, "second");
}

TEST(FileLoggerPolicy, TruncatesAndWritesBytesUnchanged)
{
    testsupport::TempDir dir;
    const auto path = dir / "run.log";
    testsupport::writeFile(path, "old content that must go\n");
    {
        FileLoggerPolicy policy(kelm::pathFromFs(path));
        // The length of 5 keeps the NUL and the FF byte. The bare "\n" must reach the file as it
        // is, without a "\r" put before it.
        policy.write(std::string("a\nb\0\xFF", 5));
        policy.write("");
    }
    // Five bytes and a line end, then the line end of the empty line: 5 + 2 + 2 = 9. The policy
    // has gone out of scope by now, so the file is closed and complete.
    EXPECT_EQ(testsupport::readFile(path), std::string("a\nb\0\xFF\r\n\r\n", 9));
}

TEST(FileLoggerPolicy, OpenFailureThrowsRuntimeError)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "file", "x");
    const kelm::String paths[] = {
        kelm::pathFromFs(dir / "file" / "run.log"),   // parent is a file
        kelm::pathFromFs(dir / "missing" / "run.log"),
        kelm::pathFromFs(dir.path()),                   // a folder
    };
    for (const auto& path : paths) {
        try {
            FileLoggerPolicy policy(path);
            ADD_FAILURE() << "opened " << path.toUtf8();
        } catch (const kelm::Exception&) {
            // Handlers are tried in order, so this one stands first to catch the toolkit's own
            // type before the more general handler could take it.
            ADD_FAILURE() << "must be a plain runtime error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Failed to open log file stream");
        }
    }
}

TEST(FileLoggerPolicy, StopsAfterTheLineThatReachesTheLimit)
{
    constexpr std::int64_t Limit = FileLoggerPolicy::Limit;
    static_assert(Limit == 2097152);
    struct Case
    {
        // The count includes the two bytes of each line end, hence the "minus 2" when the filler
        // line is built.
        std::int64_t accountedBefore;   // filled by one line of this size minus 2
        bool nextWritten;
    } cases[] = {
        {Limit - 12, true},
        {Limit - 2, true},   // 10 bytes short: the 10-byte line crosses and is written whole
        {Limit - 1, true},
        {Limit, false},      // at the limit: dropped
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        // The cases share one file name; opening the policy empties the file, so nothing is
        // carried over from the case before.
        const auto path = dir / "cap.log";
        {
            FileLoggerPolicy policy(kelm::pathFromFs(path));
            policy.write(std::string(static_cast<std::size_t>(c.accountedBefore - 2), 'x'));
            ASSERT_EQ(policy.bytesWritten(), c.accountedBefore);
            policy.write("0123456789");
            // The count is compared with the limit before a line is written, not after: from Limit
            // - 1 the ten characters and their line end still go out whole and the count ends at
            // Limit + 11.
            EXPECT_EQ(policy.bytesWritten(), c.accountedBefore + (c.nextWritten ? 12 : 0));
            // Dropped in all four cases, including the first, where the 12 bytes before it brought
            // the count from Limit - 12 to exactly Limit.
            policy.write("dropped");
        }
        const std::string bytes = testsupport::readFile(path);
        const std::string tail = c.nextWritten ? "x\r\n0123456789\r\n" : "x\r\n";
        EXPECT_EQ(bytes.size(), static_cast<std::size_t>(c.accountedBefore) + (c.nextWritten ? 12 : 0))
            << c.accountedBefore;
        EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail) << c.accountedBefore;
    }
}

// The limit is the constructor's: a smaller one stops sooner, and without one (the host
// program's log) every line reaches the file however large it grows.
TEST(FileLoggerPolicy, LimitComesFromTheConstructor)
{
    const struct
    {
        std::int64_t limit;
        std::size_t firstLine;   // bytes of the first line, before its "\r\n"
        bool secondWritten;
    } cases[] = {
        {20, 16, true},   // 18 accounted, below 20: the next line crosses and is written
        {20, 18, false},  // 20 accounted: at the limit
        {FileLoggerPolicy::NoLimit, static_cast<std::size_t>(FileLoggerPolicy::Limit), true},
        {FileLoggerPolicy::NoLimit, static_cast<std::size_t>(3 * FileLoggerPolicy::Limit), true},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        const auto path = dir / "limit.log";
        {
            FileLoggerPolicy policy(kelm::pathFromFs(path), c.limit);
            policy.write(std::string(c.firstLine, 'x'));
            policy.write("second");
            policy.write("third");
        }
        const std::string bytes = testsupport::readFile(path);
        // NoLimit is recognised by being negative, and then the third line is expected too. With a
        // limit of 20, "second" raises the count from 18 to 26, so "third" is dropped.
        const std::string tail = c.secondWritten ? (c.limit < 0 ? "x\r\nsecond\r\nthird\r\n" : "x\r\nsecond\r\n")
                                                 : "x\r\n";
        // The tail repeats the last "x" of the first line, hence the minus 1: for 16 bytes the
        // file has 16 + 11 - 1 = 26.
        EXPECT_EQ(bytes.size(), c.firstLine + tail.size() - 1) << c.limit << " " << c.firstLine;
        EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail) << c.limit << " " << c.firstLine;
    }
}

TEST(FileLoggerPolicy, DroppedLinesStillTakeNumbers)
{
    testsupport::TempDir dir;
    const auto path = dir / "cap.log";
    auto file = std::make_unique<FileLoggerPolicy>(kelm::pathFromFs(path));
    // Written to the policy directly, before a logger owns it, so this filler takes no line
    // number.
    file->write(std::string(FileLoggerPolicy::Limit - 4, 'x'));   // 2 bytes short of the limit
    auto handed = std::make_shared<RecordedLog>();
    {
        Logger logger(std::make_unique<TeePolicy>(std::move(file), handed), 0, 1);
        logger.log(Level::Error, "crossing");
        logger.log(Level::Error, "dropped");
        logger.log(Level::Error, "dropped too");
    }
    ASSERT_EQ(handed->lines.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(parse(handed->lines[i]).number, i);

    const std::vector<std::string> lines = fileLines(path);
    ASSERT_EQ(lines.size(), 2u);
    // The first line of the file is the filler, so the crossing line is the second one, equal byte
    // for byte to what the logger handed over.
    EXPECT_EQ(lines[1], handed->lines[0]);
    EXPECT_EQ(testsupport::readFile(path).size(),
              static_cast<std::size_t>(FileLoggerPolicy::Limit - 2 + handed->lines[0].size() + 2));
}

TEST(LoggerThreads, LinesOfManyThreadsStayWholeAndNumberedInFileOrder)
{
    constexpr int ThreadCount = 8;
    constexpr int LinesPerThread = 400;
    testsupport::TempDir dir;
    const auto path = dir / "threads.log";
    {
        Logger logger(std::make_unique<FileLoggerPolicy>(kelm::pathFromFs(path)), 0, 1);
        std::vector<std::thread> threads;
        for (int t = 0; t < ThreadCount; ++t) {
            threads.emplace_back([&logger, t] {
                for (int i = 0; i < LinesPerThread; ++i) {
                    // Mixes explicit flushes with those that the Error lines cause, so flushing
                    // and writing compete for the same lock.
                    if (i % 50 == 0)
                        logger.flush();
                    logger.log(i % 7 == 0 ? Level::Error : Level::Info, "thread ", t, " line ", i,
                               kelm::String(L" \u00e9"));
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
    }

    const std::vector<std::string> lines = fileLines(path);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(ThreadCount * LinesPerThread));
    // For each thread, the line index that must come next. The threads may interleave in any way,
    // but the lines of one thread have to appear as 0, 1, 2 and so on.
    std::vector<int> nextOfThread(ThreadCount, 0);
    const std::regex body("thread (\\d+) line (\\d+) \xE9");
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const ParsedLine line = parse(lines[n]);
        // Holds only if taking the number and writing the line are one step; otherwise two threads
        // could swap places between them.
        ASSERT_EQ(line.number, n);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line.text, m, body)) << line.text;
        const int t = std::stoi(m[1]);
        ASSERT_EQ(std::stoi(m[2]), nextOfThread.at(t)++);
        EXPECT_EQ(line.level, std::stoi(m[2]) % 7 == 0 ? "Error" : "Info");
    }
}

// Built before main, so destroyed after the logger that a test installs: it sees what
// code running late in static destruction sees.
namespace {

enum class LateProbe { Off, CheckLogger, RaiseException };
// Stays Off unless a child process sets it, so the destructor below does nothing at the end of an
// ordinary run.
LateProbe g_lateProbe = LateProbe::Off;

struct LateStaticProbe
{
    ~LateStaticProbe()
    {
        if (g_lateProbe == LateProbe::Off)
            return;
        // The exception is built and destroyed at once, never thrown. Control then goes on to the
        // logger check, so both probes print a verdict.
        if (g_lateProbe == LateProbe::RaiseException)
            const kelm::Exception late(L"raised after the logger is gone");
        const auto logger = Logger::instance();
        if (logger)
            logger->log(Level::Error, "late line");   // a dangling logger fails under ASan
        // Goes to stderr through the C library, because that is the stream the death tests match
        // and no logger is expected to be left.
        std::fprintf(stderr, logger ? "late: logger alive\n" : "late: logger gone\n");
    }
} g_lateStaticProbe;

void installFileLoggerAndExit(const std::filesystem::path& path, LateProbe probe)
{
    // The flush level of 1 leaves the Info line below in the buffer, so it reaches the disk only
    // if the logger's destruction closes the file.
    Logger::install(std::make_unique<Logger>(
        std::make_unique<FileLoggerPolicy>(kelm::pathFromFs(path)), 0, 1));
    // A String argument: the text conversion is in use before exit, as in a real run.
    Logger::instance()->log(Level::Info, kelm::String(L"unflushed at exit"));
    g_lateProbe = probe;
    // Runs the static destructors, which are what these tests are about, but does not unwind the
    // stack of this function.
    std::exit(0);
}

} // namespace

TEST(LoggerDeathTest, StaticDestructionClosesTheFileAndClearsTheLogger)
{
    testsupport::TempDir dir;
    const auto path = dir / "exit.log";
    EXPECT_EXIT(installFileLoggerAndExit(path, LateProbe::CheckLogger),
                ::testing::ExitedWithCode(0), "late: logger gone");

    const std::vector<std::string> lines = fileLines(path);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(parse(lines[0]).text, "unflushed at exit");
}

TEST(LoggerDeathTest, ExceptionRaisedAfterStaticDestructionIsCompleteAndUnlogged)
{
    testsupport::TempDir dir;
    const auto path = dir / "exit.log";
    EXPECT_EXIT(installFileLoggerAndExit(path, LateProbe::RaiseException),
                ::testing::ExitedWithCode(0), "late: logger gone");
    // The line from before the exit is the only one; the late exception added nothing to the file.
    EXPECT_EQ(fileLines(path).size(), 1u);
}

// ---- The installed logger under threads that log -----------------------------------------

namespace {

// Counts the lines of every logger that shares it, each behind its own logger's mutex.
class CountingPolicy : public LoggerPolicy
{
public:
    explicit CountingPolicy(std::shared_ptr<std::atomic<long>> count) : m_count(std::move(count)) {}
    // Atomic because during a replacement the old and the new logger can both be writing, and
    // their mutexes do not exclude each other.
    void write(const std::string&) override { ++*m_count; }
    void flush() override {}

private:
    std::shared_ptr<std::atomic<long>> m_count;
};

std::unique_ptr<Logger> countingLogger(const std::shared_ptr<std::atomic<long>>& count)
{
    return std::make_unique<Logger>(std::make_unique<CountingPolicy>(count), 0, 1);
}

// Spins until condition holds; only a broken test gives up (false).
bool spinUntil(const std::function<bool()>& condition)
{
    // A steady clock is used so that a change of the system time can neither shorten nor stretch
    // the ten seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// As library code logs: through whichever logger is installed at the moment of the call.
// Returns whether there was one.
bool logThroughTheInstalledLogger(int line)
{
    // The pointer is held for the whole call. It keeps the logger alive even if another thread
    // replaces or removes it between the lookup and the write.
    if (const auto logger = Logger::instance()) {
        logger->log(Level::Info, "line ", line);
        return true;
    }
    return false;
}

} // namespace

TEST(LoggerThreads, ReplacingTheLoggerWhileOthersLogFreesNoLoggerInUseAndLosesNoLine)
{
    const testsupport::ScopedLogger none(nullptr);
    const auto written = std::make_shared<std::atomic<long>>(0);
    Logger::install(countingLogger(written));

    constexpr int workerCount = 4;
    constexpr int rounds = 300;
    std::atomic<long> logged{0};
    std::atomic<int> started{0};
    std::atomic<bool> replaced{false};
    std::vector<std::thread> workers;
    for (int w = 0; w < workerCount; ++w) {
        workers.emplace_back([&] {
            // Runs until the main thread has finished its replacements, however many lines that
            // takes.
            for (int line = 0; !replaced; ++line) {
                logged += logThroughTheInstalledLogger(line) ? 1 : 0;
                // Counted after the first line is logged, and the replacements wait for all
                // workers, so each worker has logged at least once while a logger was certainly
                // installed.
                if (line == 0)
                    ++started;
            }
        });
    }
    // Every worker logs from before the first replacement to after the last. The caller of
    // uninstall destroys what it gets back; install drops the replaced one.
    const bool allStarted = spinUntil([&started] { return started == workerCount; });
    for (int round = 0; allStarted && round < rounds; ++round) {
        // Two installs and then a removal, over and over: the workers meet both a changed logger
        // and none at all.
        if (round % 3 == 2)
            Logger::uninstall();
        else
            Logger::install(countingLogger(written));
    }
    // Set and followed by the joins even when the start timed out. Returning through the ASSERT
    // below with threads still joinable would terminate the process.
    replaced = true;
    for (std::thread& worker : workers)
        worker.join();

    ASSERT_TRUE(allStarted);
    Logger::uninstall();
    EXPECT_GE(logged.load(), workerCount);
    // A worker counts a line when it found a logger, and the policy counts it when it is written.
    // Equal totals mean that no line was lost in a logger on its way out.
    EXPECT_EQ(written->load(), logged.load());
}

namespace {

// Global because an atexit handler takes no arguments. It counts finished calls, including those
// that found no logger.
std::atomic<long> g_workerCalls{0};

// Lets the worker finish two more calls, so one of them began after the logger's clean-up;
// a call that touched a freed logger ends the process with a sanitizer's report instead.
// Only a broken test gives up, with its own exit code.
void waitForTheWorkerToLogAgain()
{
    // If 7 calls are counted, the wait lasts until 9: the eighth may already have been under way,
    // but the ninth began after this point.
    const long seen = g_workerCalls.load();
    if (!spinUntil([seen] { return g_workerCalls.load() >= seen + 2; }))
        std::_Exit(3);
}

// A worker logs without pause while the process runs its static destructors.
[[noreturn]] void exitWhileAWorkerLogs()
{
    // Registered before the process's first install, so it runs after the logger's own
    // clean-up at exit.
    std::atexit(waitForTheWorkerToLogAgain);
    const auto written = std::make_shared<std::atomic<long>>(0);
    Logger::install(countingLogger(written));
    // Detached because the loop never ends and cannot be joined. It captures nothing, so it does
    // not depend on this function's variables.
    std::thread([] {
        for (int line = 0;; ++line) {
            logThroughTheInstalledLogger(line);
            ++g_workerCalls;
        }
    }).detach();
    // Makes sure that the worker is really logging before the exit begins; without it the clean-up
    // could be over before the first call.
    if (!spinUntil([&written] { return written->load() > 0; }))
        std::_Exit(3);
    std::exit(0);
}

} // namespace

TEST(LoggerDeathTest, StaticDestructionWhileAWorkerLogsFreesNoLoggerInUse)
{
    // A fresh process, whose first install is the one below; the toolkit's threads of this
    // one must not be forked along either.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The empty pattern accepts any output, so the exit code decides: 0 is the normal end, 3 means
    // that a wait gave up.
    EXPECT_EXIT(exitWhileAWorkerLogs(), ::testing::ExitedWithCode(0), "");
}
