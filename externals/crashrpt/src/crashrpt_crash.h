// The crash path: what install and addFile prepare, and what the signal handler does with
// it. Everything the handler touches lives in static storage filled beforehand.
#pragma once

#include "crashrpt_reporter.h"
#include "crashrpt_text.h"

#include <array>
#include <atomic>
#include <climits>
#include <csignal>
#include <string_view>

namespace crashrpt::detail {

inline constexpr std::size_t MaxAddedFiles = 16;
inline constexpr std::string_view ReportFileName = "report.txt";
// Leaves room under PATH_MAX for the crash's own folder and a file name inside it.
inline constexpr std::size_t MaxFolderLength = PATH_MAX - NAME_MAX - 64;

struct AddedFile
{
    FixedText<PATH_MAX> path;
    FixedText<256> description;
    FixedText<NAME_MAX + 1> copyName;  // unique within the report's folder
};

struct PreparedReport
{
    FixedText<256> applicationName;
    FixedText<128> applicationVersion;
    FixedText<MaxFolderLength + 1> reportFolder;
    CrashCallback callback = nullptr;
    void* callbackState = nullptr;
    std::array<AddedFile, MaxAddedFiles> files;
    // Entries below the count are complete and not changed while the reporter is active.
    std::atomic<std::size_t> fileCount{0};
    FixedText<1024> uncaughtException;
    std::atomic<bool> hasUncaughtException{false};
};

// Filled only while the reporter is inactive, or (files) under the reporter's lock.
PreparedReport& preparedReport();

void setReporterActive(bool active);
bool reporterActive();

// Called by the signal handler: returns at once when no reporter is installed; otherwise
// reports the crash and ends the process with the signal.
void handleCrash(int signal, const siginfo_t* info);

} // namespace crashrpt::detail
