// Plug-in file names as a folder may hold them: a name that is recorded gives back the file
// name from its parts (name, version text, the generation mark when there was one, and the
// extension), and a generation of 3 without a mark.
#include "fuzz_support.h"

#include "plugins/simulator_plugindiscovery.h"

#include <algorithm>
#include <limits>
#include <string>

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        fuzz::bytesOf("VZVE9.10x43.so"), fuzz::bytesOf("VZVE9.10x43.PX6X.so"), fuzz::bytesOf("Foo.1x2y.so"),
        fuzz::bytesOf("a.b.v2_7.PXX.so"), fuzz::bytesOf("VZVE9.10x43.PXaX.so"), fuzz::bytesOf(".so"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string name(reinterpret_cast<const char*>(data), size);
    if (name.empty() || name.find('/') != std::string::npos || name.find('\0') != std::string::npos || name == "." ||
        name == "..")
        return 0;
    const kelm::String path = kelm::String::fromUtf8("/plugins/" + name);
    // Names that are no UTF-8 come back otherwise: those are not this reader's to judge.
    if (path.toUtf8() != "/plugins/" + name)
        return 0;
    const std::optional<SimPluginInfo> info = SimPluginInfo::fromPath(path);
    if (!info)
        return 0;
    FUZZ_CHECK(info->version.valid, "an invalid version recorded: " + name);
    const std::size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    const std::string front = info->name.toUtf8() + "." + info->version.text;
    if (name == front + extension) {
        FUZZ_CHECK(info->generation == SimPluginInfo::DefaultGeneration, "a generation without its mark: " + name);
        return 0;
    }
    const std::string markStart = front + ".PX";
    FUZZ_CHECK(name.rfind(markStart, 0) == 0, "the parts do not give the name back: " + name);
    const std::string digits = name.substr(markStart.size(), name.size() - markStart.size() - extension.size() - 1);
    FUZZ_CHECK(name == markStart + digits + "X" + extension, "the mark does not give the name back: " + name);
    FUZZ_CHECK(std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }), name);
    std::uint64_t number = 0;
    for (const char c : digits)
        number = std::min<std::uint64_t>(number * 10 + static_cast<std::uint64_t>(c - '0'),
                                         std::numeric_limits<std::uint32_t>::max());
    FUZZ_CHECK(info->generation == number, "the mark's number is not the generation: " + name);
    return 0;
}
