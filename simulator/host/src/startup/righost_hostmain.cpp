#include "startup/righost_hostmain.h"

#include "foundation/righost_log.h"
#include "startup/righost_hostlog.h"
#include "startup/righost_options.h"

#include "base/kelm_logging.h"
#include "system/kelm_path.h"

#include "crashrpt_reporter.h"

#include <chrono>
#include <exception>
#include <iostream>
#include <thread>

namespace righost {

namespace {

constexpr wchar_t VendorFolder[] = L"KELM";
constexpr wchar_t ProductFolder[] = L"PXRigHost";
constexpr wchar_t CrashFolderName[] = L"crashes";

constexpr char ApplicationName[] = "KELM Display Simulator";
constexpr char ApplicationVersion[] = "1.10.0.216";
constexpr char ReportSubject[] = "KELM Display Simulator (1.10.0.216) Error Report";
constexpr std::uint32_t ReporterFlags = 0x00855FFF;

// True when crash reports are written from now on; the reason otherwise goes to the standard
// error stream (the log does not exist yet).
bool installCrashReporter()
{
    crashrpt::InstallRecord record;
    record.applicationName = ApplicationName;
    record.applicationVersion = ApplicationVersion;
    record.emailSubject = ReportSubject;
    record.transportPriorities = {3, 2, 1};
    record.flags = ReporterFlags;
    record.crashCallback = crashFlushLog;
    record.reportFolder = kelm::fsPath(kelm::JoinPath(kelm::StandardFolder(1, true), CrashFolderName));
    if (crashrpt::install(record) == 0)
        return true;
    std::cerr << crashrpt::lastError() << std::endl;
    return false;
}

} // namespace

int hostMain(int argc, const char* const argv[], std::unique_ptr<HostSession>& slot)
{
    const bool crashReporting = installCrashReporter();

    const kelm::String logPath = openHostLog();
    if (crashReporting)
        crashrpt::addFile(kelm::fsPath(logPath), "Log File");
    else
        logError("Crash handler initialization failed");
    logInfo("Parsing options");

    const CommandLine line = parseCommandLine(argc, argv);
    if (!isValid(line.options)) {
        logError("Invalid command line args");
        std::cout << "Invalid command line arguments" << std::endl;
        return ExitFailure;
    }

    if (line.startupDelay != 0) {
        logInfo("Debugging delay...");
        std::this_thread::sleep_for(std::chrono::milliseconds(line.startupDelay));
        logInfo("Starting...");
    }
    logInfo("Starting Simulation");

    slot = createHostSession(line.options);
    slot->run();
    return 0;
}

int programEntry(int argc, const char* const argv[])
{
    kelm::VendorName() = VendorFolder;
    kelm::ApplicationName() = ProductFolder;
    // A relative plug-in path is taken beside the program, never in the working folder.
    kelm::initProgramFolder();

    std::unique_ptr<HostSession> session;
    try {
        const int result = hostMain(argc, argv, session);
        session.reset();
        return result;
    } catch (const std::exception& e) {
        const auto logger = kelm::logging::Logger::instance();
        if (logger)
            logger->log(kelm::logging::Level::Error, e.what());
        std::cout << e.what() << std::endl;
        if (logger)
            logger->flush();
        session.reset();
        return ExitFailure;
    }
}

} // namespace righost
