/*
 * Runs tables of argument lists through righost::parseCommandLine and righost::isValid. Both tests
 * go through parse(), which turns an exception into its text, so an empty string means the
 * arguments were accepted. Syntax and validity are separate questions: a list can parse without
 * error and still give options that isValid refuses, as the empty command line does.
 */
#include "startup/righost_options.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

using righost::CommandLine;
using righost::HostOptions;

namespace {

// Parses the arguments after the program name; the error text when the parser refuses them.
std::string parse(const std::vector<std::string>& arguments, CommandLine& line)
{
    std::vector<const char*> argv{"RigHost"};
    // The loop variable must be a reference: argv keeps pointers into the caller's strings, and
    // those of a copy would dangle after each pass.
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    try {
        // The count includes the program name in argv[0]. When the parser throws, the assignment
        // does not happen and line keeps its former value.
        line = righost::parseCommandLine(static_cast<int>(argv.size()), argv.data());
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST(HostCommandLine, OptionsAndPositionalArguments)
{
    const struct
    {
        std::vector<std::string> arguments;
        // Filled as plug-in, pipe, setup file, fsroot and the two flags, while positional
        // arguments come pipe first: {"pipe", "p.so"} gives {"p.so", "pipe", ...}.
        HostOptions want;
        std::uint32_t delay;
        // In these cases valid options have a plug-in name and at least one of pipe name and setup
        // name. A pipe and a setup file without a plug-in are refused; a plug-in with both is
        // accepted.
        bool valid;
    } cases[] = {
        {{"pipe", "/sim/VZVE9.10x43.so"}, {"/sim/VZVE9.10x43.so", "pipe", "", "", false, false}, 0, true},
        {{"--plugin-name=p.so"}, {"p.so", "", "", "", false, false}, 0, false},
        {{"--pipe-name", "x", "--setup-name", "s.bin"}, {"", "x", "s.bin", "", false, false}, 0, false},
        {{"--plugin-name", "p.so", "--setup-name=s.bin"}, {"p.so", "", "s.bin", "", false, false}, 0, true},
        {{"pipe", "p.so", "--setup-name=s.bin"}, {"p.so", "pipe", "s.bin", "", false, false}, 0, true},
        {{"pipe", "p.so", "--startup-delay=1500", "--fsroot=/tmp/pxsim/12", "--no-shell", "--hide-shell"},
         {"p.so", "pipe", "", "/tmp/pxsim/12", true, true}, 1500, true},
        {{"pipe", "p.so", "--startup-delay", "0"}, {"p.so", "pipe", "", "", false, false}, 0, true},
        {{"pipe", "p.so", "--startup-delay=4294967295"}, {"p.so", "pipe", "", "", false, false}, 4294967295u, true},
        {{"", "p.so"}, {"p.so", "", "", "", false, false}, 0, false},   // an empty pipe name is none
        {{}, {}, 0, false},
    };
    for (const auto& c : cases) {
        // A fresh object for each case, so no option carries over from the one before.
        CommandLine line;
        const std::string joined = testing::PrintToString(c.arguments);
        // An ASSERT, since the fields below mean nothing after a failed parse.
        ASSERT_EQ(parse(c.arguments, line), "") << joined;
        EXPECT_EQ(line.options.pluginName, c.want.pluginName) << joined;
        EXPECT_EQ(line.options.pipeName, c.want.pipeName) << joined;
        EXPECT_EQ(line.options.setupName, c.want.setupName) << joined;
        EXPECT_EQ(line.options.fsRoot, c.want.fsRoot) << joined;
        EXPECT_EQ(line.options.noShell, c.want.noShell) << joined;
        EXPECT_EQ(line.options.hideShell, c.want.hideShell) << joined;
        // 4294967295 is the largest value 32 bits hold and must arrive unchanged; the next test
        // has 4294967296 refused.
        EXPECT_EQ(line.startupDelay, c.delay) << joined;
        EXPECT_EQ(righost::isValid(line.options), c.valid) << joined;
    }
}

TEST(HostCommandLine, SyntaxErrorsCarryTheParsersText)
{
    const struct
    {
        std::vector<std::string> arguments;
        // Compared as a whole, so the quoting and the option's spelling count too. Letters, signs
        // and overflow in the delay share one wording, whether the number just passes 32 bits or,
        // like 99999999999999999999, does not fit 64 bits either.
        std::string error;
    } cases[] = {
        {{"--bogus"}, "unrecognised option '--bogus'"},
        {{"--startup-delay=abc"}, "the argument ('abc') for option '--startup-delay' is invalid"},
        // The library would wrap "-1" around to 4294967295; a delay is digits only.
        {{"--startup-delay=-1"}, "the argument ('-1') for option '--startup-delay' is invalid"},
        {{"--startup-delay=4294967296"}, "the argument ('4294967296') for option '--startup-delay' is invalid"},
        {{"--startup-delay=99999999999999999999"},
         "the argument ('99999999999999999999') for option '--startup-delay' is invalid"},
        {{"--startup-delay=+5"}, "the argument ('+5') for option '--startup-delay' is invalid"},
        {{"a", "b", "c"}, "too many positional options have been specified on the command line"},
        {{"--fsroot=a", "--fsroot=b"}, "option '--fsroot' cannot be specified more than once"},
        {{"--startup-delay=1", "--startup-delay=2"}, "option '--startup-delay' cannot be specified more than once"},
        {{"--no-shell=1"}, "option '--no-shell' does not take any arguments"},
        {{"--plugin-name"}, "the required argument for option '--plugin-name' is missing"},
        {{"--setup-name="}, "the argument for option '--setup-name' should follow immediately after the equal sign"},
    };
    for (const auto& c : cases) {
        CommandLine line;
        EXPECT_EQ(parse(c.arguments, line), c.error) << testing::PrintToString(c.arguments);
    }
}
