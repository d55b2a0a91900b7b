/*
 * Formats each log line in one reused stream and hands the finished text to the policy. writeLine
 * in the header drives the private steps under the line mutex: beginLine, then the parts, then
 * commitLine, or discardLine when a part throws. A second mutex guards only the slot of the
 * installed logger; instance() drops it before any line is written, while tryFlushInstance holds
 * both.
 */
#include "base/kelm_logging.h"
#include "base/kelm_lognumber.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <locale>
#include <random>
#include <stdexcept>
#include <utility>

namespace kelm::logging {

namespace {

// Lines count milliseconds from here.
std::chrono::steady_clock::time_point processStart()
{
    static const auto start = std::chrono::steady_clock::now();
    return start;
}

// Fixes the start time during static initialisation; otherwise the first log line would set it and
// its own elapsed time would read zero.
[[maybe_unused]] const auto g_processStartCaptured = processStart();

// The installed logger and the lock over it. A plain lock rather than an atomic shared
// pointer, whose lock bit ThreadSanitizer cannot see.
struct Installed
{
    std::mutex mutex;
    std::shared_ptr<Logger> logger;
};

// Never destroyed, so a thread that logs during static destruction still finds the slot,
// empty by then.
union Slot
{
    Installed installed;

    constexpr Slot() : installed() {}
    ~Slot() {}
};

// constinit has the slot ready before any dynamic initialiser runs, so a static object elsewhere
// can already call instance() and get null.
constinit Slot g_slot;

// Created by the first install, so destroyed before every static object built earlier: it
// releases the installed logger, which closes its file at exit unless a call still holds it.
struct ReleasedAtExit
{
    ~ReleasedAtExit() { Logger::uninstall(); }
};

void releaseAtExit()
{
    static ReleasedAtExit releaser;
}

constexpr int CounterWidth = 7;
constexpr int LogNameRandomMask = 0x2710;

} // namespace

namespace {

LogNameDraw& logNameDraw()
{
    static LogNameDraw draw;
    return draw;
}

} // namespace

int drawLogNameNumber()
{
    if (const LogNameDraw& draw = logNameDraw())
        return draw();
    std::random_device source;
    // Clearing the top bit keeps the 32-bit draw within the non-negative range of int.
    return static_cast<int>(source() & 0x7FFFFFFFU);
}

LogNameDraw setLogNameDraw(LogNameDraw draw)
{
    return std::exchange(logNameDraw(), std::move(draw));
}

String logFileName(std::chrono::system_clock::time_point now, int random)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[64];
    // The mask picks bits and is no upper bound by remainder: a random of 12345 (0x3039) leaves
    // 0x2010, so the name ends in "-8208.log".
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02dT%02d%02d%02d-%d.log", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  random & LogNameRandomMask);
    return String(stamp);
}

const char* levelWord(Level level)
{
    switch (level) {
    case Level::Error: return "Error";
    case Level::Warning: return "Warning";
    case Level::Info: return "Info";
    case Level::Debug: return "Debug";
    }
    return "";
}

std::string localTimeText(std::time_t time)
{
    static constexpr const char* Days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    // A failed conversion falls back to an all-zero time, which prints as "Sun Jan 00 00:00:00
    // 1900".
    if (!localtime_r(&time, &tm))
        tm = std::tm{};
    const char* day = (tm.tm_wday >= 0 && tm.tm_wday < 7) ? Days[tm.tm_wday] : "???";
    const char* month = (tm.tm_mon >= 0 && tm.tm_mon < 12) ? Months[tm.tm_mon] : "???";
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %d", day, month, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_year + 1900);
    return text;
}

// ---------------------------------------------------------------------------------------

FileLoggerPolicy::FileLoggerPolicy(const String& path, std::int64_t limit) : m_limit(limit)
{
    m_stream.open(std::filesystem::path(path.toUtf8()),
                  std::ios::out | std::ios::binary | std::ios::trunc);
    if (!m_stream.is_open())
        throw std::runtime_error("Failed to open log file stream");
}

FileLoggerPolicy::~FileLoggerPolicy()
{
    m_stream.close();
}

void FileLoggerPolicy::write(const std::string& line)
{
    // With a limit of 100 and 99 bytes accounted, a 50-character line is still written and brings
    // the count to 151; the next line is dropped.
    if (m_limit >= 0 && m_bytesWritten >= m_limit)
        return;
    m_bytesWritten += static_cast<std::int64_t>(line.size()) + 2;
    m_stream.write(line.data(), static_cast<std::streamsize>(line.size()));
    m_stream.write("\r\n", 2);
}

void FileLoggerPolicy::flush()
{
    m_stream.flush();
}

// ---------------------------------------------------------------------------------------

Logger::Logger(std::unique_ptr<LoggerPolicy> policy, std::uint32_t firstLine,
               std::int32_t flushLevel)
    : m_policy(std::move(policy)), m_lineCounter(firstLine), m_flushLevel(flushLevel)
{
    // Numbers in the log never depend on the user's locale.
    m_line.imbue(std::locale::classic());
}

Logger::~Logger() = default;

std::shared_ptr<Logger> Logger::instance()
{
    const std::lock_guard lock(g_slot.installed.mutex);
    // The copy is made before the lock is released, so a concurrent uninstall cannot destroy the
    // logger between the read and the share.
    return g_slot.installed.logger;
}

bool Logger::exists()
{
    return instance() != nullptr;
}

void Logger::install(std::shared_ptr<Logger> logger)
{
    releaseAtExit();
    // Released after the lock: the previous logger's destructor closes its file.
    std::shared_ptr<Logger> previous;
    // Locals are destroyed in reverse order, so the lock must stay declared below previous for the
    // mutex to be free when the old logger goes.
    const std::lock_guard lock(g_slot.installed.mutex);
    previous = std::exchange(g_slot.installed.logger, std::move(logger));
}

std::shared_ptr<Logger> Logger::uninstall()
{
    const std::lock_guard lock(g_slot.installed.mutex);
    return std::exchange(g_slot.installed.logger, nullptr);
}

void Logger::logException(const String& message)
{
    // The policy is set only in the constructor, so it can be tested before locking. commitLine
    // dereferences it untested and relies on this check and the one in log().
    if (!m_policy)
        return;
    writeLine(Level::Error, "kelm::Exception: ", message.toAnsi());
}

void Logger::flush()
{
    const std::lock_guard lock(m_mutex);
    if (m_policy)
        m_policy->flush();
}

bool Logger::tryFlush()
{
    const std::unique_lock lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    if (m_policy)
        m_policy->flush();
    // Without a policy there is nothing to flush, and the answer is still true.
    return true;
}

bool Logger::tryFlushInstance()
{
    // The slot stays locked while flushing, so the logger cannot be released meanwhile: a
    // crash handler must not run a logger's destructor.
    const std::unique_lock lock(g_slot.installed.mutex, std::try_to_lock);
    if (!lock.owns_lock() || !g_slot.installed.logger)
        return false;
    return g_slot.installed.logger->tryFlush();
}

void Logger::putBytes(std::string_view bytes)
{
    // Unformatted output ignores width and fill and passes NUL bytes through.
    m_line.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Logger::beginLine(Level level)
{
    using namespace std::chrono;
    m_line.fill('0');
    // Width lasts for one insertion, so each number sets it again; a number longer than seven
    // digits is written whole. The fill persists until it is reset below.
    m_line.width(CounterWidth);
    m_line << m_lineCounter;
    // Advanced before the parts are written, so a discarded line leaves a gap in the numbering.
    ++m_lineCounter;

    m_timeText = localTimeText(std::time(nullptr));
    m_line << " < " << m_timeText << " - ";

    const std::int64_t elapsed = duration_cast<milliseconds>(steady_clock::now() - processStart()).count();
    m_line.width(CounterWidth);
    m_line << elapsed;
    m_line.fill(' ');

    m_line << " > ~ <" << levelWord(level) << "> :";
}

void Logger::commitLine(Level level)
{
    const std::string line = m_line.str();
    // Emptied before the write, so a policy that throws cannot leave this text in front of the
    // next line.
    discardLine();
    m_policy->write(line);
    // With a flush level of 2, Error and Warning lines are flushed at once, while Info and Debug
    // wait for a later flush.
    if (static_cast<std::int32_t>(level) <= m_flushLevel)
        m_policy->flush();
}

void Logger::discardLine()
{
    m_line.str(std::string());
    // str() replaces only the text; a stream left in a failed state would ignore all later output
    // until its flags are cleared.
    m_line.clear();
}

} // namespace kelm::logging
