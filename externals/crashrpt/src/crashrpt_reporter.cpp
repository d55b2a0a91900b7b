/*
 * Switches the crash reporter on and off and prepares what the signal handler will need, so that
 * the handler only has to read it. The public calls run under one mutex; install, uninstall and
 * addFile return 0, or 1 with the reason kept for lastError. install fills the prepared report,
 * takes the signal and terminate handlers and sets the active flag last, while uninstall clears
 * that flag first. An uncaught exception passes through onTerminate, which notes its text and lets
 * abort raise the signal that gets reported.
 */
#include "crashrpt_reporter.h"

#include "crashrpt_crash.h"
#include "crashrpt_signals.h"
#include "crashrpt_threadstack.h"

#include <atomic>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace crashrpt {

namespace {

namespace fs = std::filesystem;

// Held by the public calls that use g_lastError. refuse and succeed write that text without
// locking, so call them only with the mutex held; calling lastError from there would lock it
// twice.
std::mutex g_mutex;
std::string g_lastError;
std::terminate_handler g_previousTerminate = nullptr;
std::thread::id g_installingThread;

// Cuts at a character boundary, so a cut never leaves half a UTF-8 sequence.
std::string_view cutUtf8(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    // text[end] is the first byte cut off. While it is a continuation byte, the cut moves back:
    // "aé" is 61 C3 A9, so a limit of 2 starts at A9, steps to C3 and keeps only "a".
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// Returns the failure code so that a caller can set the reason and leave in one statement.
// prepareFolder uses only the text and signals failure with an empty path.
int refuse(std::string text)
{
    g_lastError = cutUtf8(text, MaxErrorLength);
    return 1;
}

int succeed()
{
    g_lastError.clear();
    return 0;
}

// Gives the type and, for a std::exception, its message: a std::runtime_error of "disk full"
// becomes "std::runtime_error: disk full", while a thrown 42 gives just "int". It allocates, so it
// belongs in the terminate handler and not in the signal handler.
std::string describeCurrentException()
{
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return "none (std::terminate was called directly)";
    std::string text;
    if (const std::type_info* type = abi::__cxa_current_exception_type()) {
        int status = 0;
        // The demangler returns memory from malloc, hence std::free as the deleter. It returns
        // null on failure, and then the raw type name is used.
        const std::unique_ptr<char, void (*)(void*)> readable(
            abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), std::free);
        text = readable ? readable.get() : type->name();
    }
    try {
        // An exception_ptr gives no direct access to its object, so the exception is thrown again
        // and caught here to reach what().
        std::rethrow_exception(current);
    } catch (const std::exception& error) {
        text += ": ";
        text += error.what();
    } catch (...) {
    }
    return text;
}

// Notes the uncaught exception while it can still be looked at, then ends the process the
// usual way: abort raises SIGABRT, which the signal handler reports.
[[noreturn]] void onTerminate()
{
    // Only the first thread to get here writes the text. A second one terminating at the same time
    // goes straight on, so the text can't change while the signal handler reads it.
    static std::atomic<bool> noted{false};
    if (detail::reporterActive() && !noted.exchange(true)) {
        detail::PreparedReport& report = detail::preparedReport();
        report.uncaughtException.clear();
        report.uncaughtException.append(describeCurrentException());
        report.hasUncaughtException.store(true, std::memory_order_release);
    }
    if (g_previousTerminate)
        g_previousTerminate();
    std::abort();
}

// The unwinder loads its library on first use, which allocates: not possible later from
// inside the signal handler.
void loadUnwinder()
{
    void* frame[1];
    backtrace(frame, 1);
}

// The report folder as an absolute path, created and writable; empty with the reason set.
fs::path prepareFolder(const fs::path& requested)
{
    if (requested.empty()) {
        refuse("No report folder was given.");
        return {};
    }
    std::error_code error;
    // Made absolute now, because a later change of the working directory would otherwise move the
    // place where the handler writes.
    fs::path folder = fs::absolute(requested, error).lexically_normal();
    if (error) {
        refuse("Cannot create the report folder '" + requested.string() + "': " + error.message() + ".");
        return {};
    }
    if (!folder.has_filename())
        folder = folder.parent_path();  // "crashes/" names the same folder
    // With Linux's usual limits this is 4096 - 255 - 64 = 3777 bytes. A path of exactly that
    // length is accepted, as the buffer has one byte more.
    if (folder.native().size() > detail::MaxFolderLength) {
        refuse("The report folder path is too long: '" + folder.string() + "'.");
        return {};
    }
    fs::create_directories(folder, error);
    std::error_code ignored;
    if (!error && !fs::is_directory(folder, ignored))
        error = std::make_error_code(std::errc::not_a_directory);
    if (error) {
        refuse("Cannot create the report folder '" + folder.string() + "': " + error.message() + ".");
        return {};
    }
    // Creating entries in a directory needs both write and search permission. errno is read right
    // afterwards, before another call can change it.
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        const std::error_code denied(errno, std::system_category());
        refuse("Cannot write to the report folder '" + folder.string() + "': " + denied.message() + ".");
        return {};
    }
    return folder;
}

// A copy name not yet used in the report's folder ("2-name" otherwise).
std::string uniqueCopyName(const fs::path& path, std::size_t index)
{
    std::string name = path.filename().string();
    if (name.empty() || name == "." || name == "..")
        name = "file";
    // The report's own name counts as taken, so an added report.txt can't collide with it. For two
    // files named app.log, the first at index 0 keeps its name and the second at index 1 becomes
    // "2-app.log".
    bool taken = name == detail::ReportFileName;
    const detail::PreparedReport& report = detail::preparedReport();
    for (std::size_t i = 0; i < index && !taken; ++i)
        taken = report.files[i].copyName.view() == name;
    if (!taken)
        return name;
    return std::string(cutUtf8(std::to_string(index + 1) + "-" + name, NAME_MAX));
}

} // namespace

int install(const InstallRecord& record)
{
    const std::lock_guard lock(g_mutex);
    if (detail::reporterActive())
        return refuse("The crash reporter is already installed.");
    const fs::path folder = prepareFolder(record.reportFolder);
    if (folder.empty())
        return 1;

    // Has to happen before the handlers are in place, while allocating is still allowed.
    loadUnwinder();
    detail::PreparedReport& report = detail::preparedReport();
    report.applicationName.clear();
    // The limits 255 and 127 are one below the buffer sizes, so a long text is cut here between
    // characters and not by the buffer in the middle of one.
    report.applicationName.append(cutUtf8(record.applicationName, 255));
    report.applicationVersion.clear();
    report.applicationVersion.append(cutUtf8(record.applicationVersion, 127));
    report.reportFolder.clear();
    report.reportFolder.append(folder.native());
    report.callback = record.crashCallback;
    report.callbackState = record.callbackState;
    report.fileCount.store(0);
    report.hasUncaughtException.store(false);

    // A failure leaves before the terminate handler and the active flag are touched. The fields
    // filled above then stay unused, and the next install overwrites them.
    if (const int error = detail::acquireSignalHandlers(detail::HandlerUser::Reporter); error != 0)
        return refuse("Cannot install the crash signal handlers: " +
                      std::error_code(error, std::system_category()).message() + ".");
    g_previousTerminate = std::set_terminate(onTerminate);
    g_installingThread = std::this_thread::get_id();
    detail::enterThread();
    // Comes after all the preparation: from here on a signal is reported from the fields set
    // above.
    detail::setReporterActive(true);
    return succeed();
}

int uninstall()
{
    const std::lock_guard lock(g_mutex);
    if (!detail::reporterActive())
        return refuse("The crash reporter is not installed.");
    detail::setReporterActive(false);
    // Someone may have replaced ours since; theirs stays.
    if (std::get_terminate() == onTerminate)
        std::set_terminate(g_previousTerminate);
    // If another terminate handler still calls ours after this, onTerminate notes nothing, finds
    // no previous handler and aborts.
    g_previousTerminate = nullptr;
    detail::releaseSignalHandlers(detail::HandlerUser::Reporter);
    // leaveThread undoes the enterThread of install, which concerned the installing thread, so it
    // is skipped when another thread uninstalls.
    if (g_installingThread == std::this_thread::get_id())
        detail::leaveThread();
    g_installingThread = {};
    detail::preparedReport().fileCount.store(0);
    return succeed();
}

// Records the path only. The file is copied at the time of a crash, so it needn't exist yet and
// the copy has its content from then.
int addFile(const fs::path& path, const std::string& description)
{
    const std::lock_guard lock(g_mutex);
    if (!detail::reporterActive())
        return refuse("The crash reporter is not installed.");
    if (path.empty())
        return refuse("No file was given.");
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    // The comparison is >= because the terminating null needs a byte too: with a PATH_MAX of 4096,
    // the longest accepted path has 4095.
    if (error || absolute.native().size() >= PATH_MAX)
        return refuse("The file path is too long: '" + path.string() + "'.");
    detail::PreparedReport& report = detail::preparedReport();
    const std::size_t index = report.fileCount.load();
    if (index >= detail::MaxAddedFiles)
        return refuse("Too many files were added to the crash report (at most " +
                      std::to_string(detail::MaxAddedFiles) + ").");
    detail::AddedFile& file = report.files[index];
    file.path.clear();
    file.path.append(absolute.native());
    file.description.clear();
    file.description.append(cutUtf8(description, 255));
    file.copyName.clear();
    file.copyName.append(uniqueCopyName(absolute, index));
    // Publishes the entry. Until the count rises, a crash on another thread ignores the
    // half-filled slot, so this store must stay last.
    report.fileCount.store(index + 1, std::memory_order_release);
    return succeed();
}

int addScreenshot(std::uint32_t)
{
    return 0;
}

// The text is shared by all threads, so it belongs to whichever call set or cleared it last. It is
// returned as a copy, since another thread may change it once the lock is released.
std::string lastError()
{
    const std::lock_guard lock(g_mutex);
    return g_lastError;
}

} // namespace crashrpt
