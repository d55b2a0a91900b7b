// The process-wide log: numbered, time-stamped lines, one file per run.
//
// A line reads
//   0000041 < Tue Mar 05 14:07:31 2024 - 0012345 > ~ <Warning> :text
// (line number, local time, milliseconds since the process started, level word, text).
// Any thread may log; one mutex serialises every line and every flush. A thread logs through
// a share of the installed logger, so replacing or removing it never frees one in use.
#pragma once

#include "base/kelm_string.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace kelm::logging {

// The name of a run's log file, "yyyyMMddThhmmss-N.log" from the UTC time; N is
// random & 0x2710 (a bit mask, so one of 32 values from 0 to 10000).
String logFileName(std::chrono::system_clock::time_point now, int random);

enum class Level : std::int32_t
{
    Error = 1,
    Warning = 2,
    Info = 3,
    Debug = 4,
};

// "Error", "Warning", "Info", "Debug"; the empty word for any other value.
const char* levelWord(Level level);

// The local time as the C library's 24-character time text, but with the day of month
// always two digits ("Tue Mar 05 14:07:31 2024") and English names whatever the locale.
std::string localTimeText(std::time_t time);

// Where finished lines go. Called only under the logger's mutex, so needs no lock itself.
class LoggerPolicy
{
public:
    virtual ~LoggerPolicy() = default;
    // The line without its terminator.
    virtual void write(const std::string& line) = 0;
    virtual void flush() = 0;
};

// Writes lines ended by "\r\n" into a file truncated on opening. Once the limit is
// accounted (2 MiB unless told otherwise), later lines are dropped: the log of a runaway run
// cannot fill the disk. With NoLimit every line is written.
class FileLoggerPolicy : public LoggerPolicy
{
public:
    static constexpr std::int64_t Limit = 2097152;
    static constexpr std::int64_t NoLimit = -1;

    // Throws std::runtime_error "Failed to open log file stream". A negative limit is none.
    explicit FileLoggerPolicy(const String& path, std::int64_t limit = Limit);
    ~FileLoggerPolicy() override;
    FileLoggerPolicy(const FileLoggerPolicy&) = delete;
    FileLoggerPolicy& operator=(const FileLoggerPolicy&) = delete;

    // The check precedes the write: the line that reaches the limit is written whole.
    void write(const std::string& line) override;
    void flush() override;

    // Each accepted line counts its length plus 2.
    std::int64_t bytesWritten() const { return m_bytesWritten; }

private:
    std::ofstream m_stream;
    std::int64_t m_bytesWritten = 0;
    std::int64_t m_limit;
};

class Logger
{
public:
    // Lines whose level is numerically at or below flushLevel are flushed at once.
    // Without a policy the logger writes and counts nothing.
    Logger(std::unique_ptr<LoggerPolicy> policy, std::uint32_t firstLine, std::int32_t flushLevel);
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // The installed logger, shared with the caller: it stays alive while the caller holds it,
    // whatever is installed meanwhile. Null before installation, after uninstall and once
    // static destruction has released it (so late exceptions simply go unlogged).
    static std::shared_ptr<Logger> instance();
    static bool exists();
    // Makes the logger the process-wide one. The previous one is released: destroyed at once,
    // or by the last call still holding it when that call ends.
    static void install(std::shared_ptr<Logger> logger);
    // Removes the process-wide logger and hands it back (null when none was installed); calls
    // still holding it finish with it.
    static std::shared_ptr<Logger> uninstall();

    // One line of the arguments written back to back: narrow texts byte for byte,
    // String and wide texts in the ANSI code page, numbers by the stream's formatting.
    template <typename... Args>
    void log(Level level, const Args&... args)
    {
        if (!m_policy)
            return;
        // Wide texts are converted before the lock, so nothing inside a line can log.
        writeLine(level, narrowed(args)...);
    }

    // The line of an exception's construction: Error, "kelm::Exception: " and the message.
    void logException(const String& message);

    void flush();
    // Flushes only when the line lock is free at once, and says whether it did: the form for
    // a crash handler, which may run while the crashing thread holds that lock.
    bool tryFlush();
    // tryFlush of the installed logger, never waiting for a lock either; false without one.
    static bool tryFlushInstance();

private:
    template <typename T>
    static decltype(auto) narrowed(const T& value)
    {
        if constexpr (std::is_base_of_v<wxString, T>)
            return String(value).toAnsi();
        else if constexpr (std::is_same_v<T, std::wstring>)
            return String(value).toAnsi();
        else if constexpr (std::is_same_v<T, std::wstring_view>)
            return String(value.data(), value.size()).toAnsi();
        else if constexpr (std::is_convertible_v<const T&, const wchar_t*>)
            return String(static_cast<const wchar_t*>(value)).toAnsi();
        else if constexpr (std::is_same_v<T, wchar_t>)
            return String(1, value).toAnsi();
        else
            return (value);
    }

    template <typename... Parts>
    void writeLine(Level level, const Parts&... parts)
    {
        const std::lock_guard lock(m_mutex);
        beginLine(level);
        try {
            (put(parts), ...);
        } catch (...) {
            discardLine();
            throw;
        }
        commitLine(level);
    }

    template <typename T>
    void put(const T& value)
    {
        if constexpr (std::is_array_v<T>)
            putBytes(std::string_view(value));
        else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>)
            putBytes(value ? std::string_view(value) : std::string_view());
        else if constexpr (std::is_convertible_v<const T&, std::string_view>)
            putBytes(std::string_view(value));
        else if constexpr (std::is_enum_v<T>)
            m_line << static_cast<std::underlying_type_t<T>>(value);
        else
            m_line << value;
    }

    void putBytes(std::string_view bytes);
    void beginLine(Level level);
    void commitLine(Level level);
    void discardLine();

    std::ostringstream m_line;
    std::mutex m_mutex;
    std::string m_timeText;
    std::unique_ptr<LoggerPolicy> m_policy;
    std::uint32_t m_lineCounter;
    std::int32_t m_flushLevel;
};

} // namespace kelm::logging
