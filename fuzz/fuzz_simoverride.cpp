// The user's "simulator.override.xml" beside the program, whatever it holds: the discovery
// never fails on it, always scans the program's own plug-in folder first, and records only
// plug-ins with valid versions, each path once.
#include "fuzz_support.h"

#include "plugins/simulator_plugindiscovery.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>

namespace {

const std::filesystem::path& programFolder()
{
    // The static is set up on the first call, so one process makes the folder once and every later
    // input reuses it. The process id in the name keeps fuzzers running side by side out of each
    // other's folder.
    static const std::filesystem::path folder = [] {
        const std::filesystem::path made =
            std::filesystem::temp_directory_path() / ("fuzz_simoverride_" + std::to_string(::getpid()));
        std::filesystem::create_directories(made / "sim");
        std::ofstream(made / "sim" / "VZVE9.10x43.so") << "";
        return made;
    }();
    return folder;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        fuzz::bytesOf("<simulator><host>/opt/RigHost</host><firmware>/tmp</firmware></simulator>"),
        fuzz::bytesOf("<?xml version=\"1.0\"?><simulator><firmware>sim</firmware><firmware></firmware></simulator>"),
        fuzz::bytesOf("<simulator><host>"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        // The inner block closes the stream, so the bytes are on disk before the discovery looks
        // for them. Truncating matters because the file outlives each input: without it, 10 bytes
        // written after 50 would keep 40 old ones.
        std::ofstream out(programFolder() / "simulator.override.xml", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // Nothing here catches, so an exception from the discovery ends the run as a failure.
    const SimPluginDiscovery discovery(kelm::String::fromUtf8(programFolder().string()));
    FUZZ_CHECK(!discovery.folders().empty(), "no plug-in folder");
    FUZZ_CHECK(discovery.folders().front() == kelm::String::fromUtf8((programFolder() / "sim").string()),
               "the program's own folder is not the first");
    std::set<kelm::String> paths;
    for (const SimPluginInfo& plugin : discovery.plugins()) {
        FUZZ_CHECK(plugin.version.valid, "an invalid version recorded");
        // insert gives false in second when the set already holds the path.
        FUZZ_CHECK(paths.insert(plugin.path).second, "a path recorded twice");
    }
    return 0;
}
