// The host program's command line:
//
//   RigHost [--pipe-name] <pipe> [--plugin-name] <plug-in> [--setup-name <file>]
//           [--startup-delay <ms>] [--no-shell] [--hide-shell] [--fsroot <folder>]
//
// The first two arguments without a name fill pipe-name and plugin-name, in that order. A
// value follows its option after "=" or as the next argument. All texts are narrow, as given.
#pragma once

#include <cstdint>
#include <string>

namespace righost {

// What start-up hands the host session.
struct HostOptions
{
    std::string pluginName;   // UTF-8 path of the display plug-in
    std::string pipeName;     // the designer's pipe; non-empty selects pipe mode
    std::string setupName;    // a setup file for a run without the designer
    std::string fsRoot;       // the plug-in's file-system root; empty: its default
    bool noShell = false;
    bool hideShell = false;
};

struct CommandLine
{
    HostOptions options;
    std::uint32_t startupDelay = 0;   // milliseconds before the session is created
};

// Parses the arguments (argv[0] is the program). An unknown option, an option given twice, a
// third argument without a name or a delay that is no unsigned 32-bit number throws the
// options library's error (a std::exception) with its text.
CommandLine parseCommandLine(int argc, const char* const argv[]);

// A plug-in, and a pipe or a setup file to run.
bool isValid(const HostOptions& options);

} // namespace righost
