// Where the simulator's files are: the host program and the display plug-ins in the folder
// "sim" of the program folder, and further plug-in folders and another host named by the
// override file "simulator.override.xml" beside the program:
//
//   <simulator>
//     <host>/path/to/RigHost</host>
//     <firmware>/a/folder/of/plug-ins</firmware>   (any number, scanned in order)
//   </simulator>
//
// A plug-in's file name gives its name, version and generation:
//   NAME.VERSION.so             generation 3        VZVE9.10x43.so     -> VZVE9, 10x43, 3
//   NAME.VERSION.PXnX.so        generation n        VZVE9.10x43.PX6X.so -> VZVE9, 10x43, 6
// A version is digits, one separator character and digits ("10x43"), after anything before
// the first digit; a file without a valid version is not a plug-in.
#pragma once

#include "base/kelm_string.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct SimPluginVersion
{
    // As the file name writes it.
    std::string text;
    std::uint32_t major = 0;
    char separator = 0;
    std::uint32_t minor = 0;
    bool valid = false;

    static SimPluginVersion parse(const std::string& text);

    // Valid versions by major, minor, then separator (as a signed byte); an invalid one below
    // every valid one; two invalid ones by their texts, byte by byte, a prefix first.
    friend bool operator<(const SimPluginVersion& a, const SimPluginVersion& b);
};

struct SimPluginInfo
{
    static constexpr std::uint32_t DefaultGeneration = 3;

    kelm::String name;
    SimPluginVersion version;
    std::uint32_t generation = DefaultGeneration;
    // Absolute.
    kelm::String path;

    // "%0 %1": the name and the version text.
    kelm::String displayText() const;

    // The plug-in a file name describes; none when its version does not parse, or (with a
    // Warning line) when a generation mark holds no decimal number.
    static std::optional<SimPluginInfo> fromPath(const kelm::String& path);
};

class SimPluginDiscovery
{
public:
    static constexpr const wchar_t* PluginFolderName = L"sim";
    static constexpr const wchar_t* HostProgramName = L"RigHost";
    static constexpr const wchar_t* OverrideFileName = L"simulator.override.xml";
    static constexpr const wchar_t* PluginPattern = L"*.so";

    // Over the program folder of the running designer.
    SimPluginDiscovery();
    explicit SimPluginDiscovery(kelm::String programFolder);

    // The folders, the override and the scan again, from nothing.
    void discover();

    const kelm::String& hostPath() const { return m_hostPath; }
    const std::vector<kelm::String>& folders() const { return m_folders; }
    const std::vector<SimPluginInfo>& plugins() const { return m_plugins; }
    const kelm::String& programFolder() const { return m_programFolder; }

    // Records the file unless its path is known already or it is no plug-in; whether it was
    // recorded.
    bool record(const kelm::String& path);

private:
    void readOverride();
    void scan(const kelm::String& folder);

    kelm::String m_programFolder;
    kelm::String m_hostPath;
    std::vector<kelm::String> m_folders;
    std::vector<SimPluginInfo> m_plugins;
    std::set<kelm::String> m_knownPaths;
};

// Of the plug-ins, the index to select by default: the highest generation, then the highest
// version, the first of equal ones; none for an empty list.
std::optional<std::size_t> defaultPluginIndex(const std::vector<const SimPluginInfo*>& plugins);
