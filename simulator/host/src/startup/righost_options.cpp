#include "startup/righost_options.h"

#include <boost/any.hpp>
#include <boost/program_options/options_description.hpp>
#include <boost/program_options/parsers.hpp>
#include <boost/program_options/positional_options.hpp>
#include <boost/program_options/value_semantic.hpp>
#include <boost/program_options/variables_map.hpp>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace po = boost::program_options;

namespace righost {

namespace {

// The delay's value type: digits only. The library's own reading of an unsigned number takes
// "-1" and wraps it around to 4294967295.
struct DelayMilliseconds
{
    std::uint32_t value = 0;
};

// Found by the options library through argument-dependent lookup; what it throws gets the
// option's name from the parser.
[[maybe_unused]] void validate(boost::any& target, const std::vector<std::string>& texts, DelayMilliseconds*, int)
{
    po::validators::check_first_occurrence(target);
    const std::string& text = po::validators::get_single_string(texts);
    constexpr std::size_t MaxDigits = 10;
    const bool digits = !text.empty() && text.size() <= MaxDigits
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || std::stoull(text) > std::numeric_limits<std::uint32_t>::max())
        throw po::invalid_option_value(text);
    target = DelayMilliseconds{static_cast<std::uint32_t>(std::stoull(text))};
}

} // namespace

CommandLine parseCommandLine(int argc, const char* const argv[])
{
    CommandLine line;
    HostOptions& options = line.options;
    DelayMilliseconds delay;

    po::options_description description("Options");
    description.add_options()
        ("pipe-name", po::value<std::string>(&options.pipeName), "name of the designer's pipe")
        ("plugin-name", po::value<std::string>(&options.pluginName), "path of the display plug-in")
        ("setup-name", po::value<std::string>(&options.setupName), "setup file to run without the designer")
        ("startup-delay", po::value<DelayMilliseconds>(&delay), "milliseconds to wait before starting")
        ("no-shell", po::bool_switch(&options.noShell), "do not load the simulator shell")
        ("hide-shell", po::bool_switch(&options.hideShell), "do not draw the simulator shell")
        ("fsroot", po::value<std::string>(&options.fsRoot), "file-system root of the plug-in");
    po::positional_options_description positional;
    positional.add("pipe-name", 1).add("plugin-name", 1);

    po::variables_map values;
    po::store(po::command_line_parser(argc, argv).options(description).positional(positional).run(), values);
    po::notify(values);
    line.startupDelay = delay.value;
    return line;
}

bool isValid(const HostOptions& options)
{
    return !options.pluginName.empty() && (!options.pipeName.empty() || !options.setupName.empty());
}

} // namespace righost
