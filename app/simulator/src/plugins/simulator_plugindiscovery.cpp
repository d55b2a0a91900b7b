/*
 * Finds the display plug-ins and the host program, and reads a plug-in's name, version and
 * generation out of its file name. discover() sets the standard folder and host first, lets the
 * override file replace the host and append folders, and then scans the folders in that order.
 * Every file found goes through record(), which drops known paths and names that do not parse. The
 * order of the resulting list matters, since defaultPluginIndex() settles ties by position.
 */
#include "plugins/simulator_plugindiscovery.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "base/kelm_stringarg.h"
#include "data/kelm_archive.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_path.h"
#include "system/kelm_scanfolder.h"
#include "xml/kelm_archivexml.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <limits>

namespace {

template <typename... Args>
void logLine(kelm::logging::Level level, const Args&... args)
{
    // A process without a logger loses the line and carries on.
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(level, args...);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Digits from at, held at the largest 32-bit number; at moves past them.
std::uint32_t readDigits(const std::string& text, std::size_t& at)
{
    std::uint64_t value = 0;
    while (at < text.size() && isDigit(text[at])) {
        // The cap is applied at each digit, so the 64-bit product cannot overflow however long the
        // digit run is: 4294967296 and anything larger read as 4294967295.
        value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(text[at] - '0'),
                                        std::numeric_limits<std::uint32_t>::max());
        ++at;
    }
    return static_cast<std::uint32_t>(value);
}

// The name before its last ".", and what follows it; no extension when there is no ".".
struct NameParts
{
    std::string stem;
    std::string extension;
};

NameParts splitExtension(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

constexpr char GenerationMarkStart[] = "PX";
constexpr char GenerationMarkEnd = 'X';

bool isGenerationMark(const std::string& extension)
{
    // At least three characters are needed so that the X of the start cannot serve as the end mark
    // too: "PX" alone is no mark.
    return extension.size() >= 3 && extension.compare(0, 2, GenerationMarkStart) == 0 &&
           extension.back() == GenerationMarkEnd;
}

} // namespace

SimPluginVersion SimPluginVersion::parse(const std::string& text)
{
    // Works in one pass over the text: "10x43" gives major 10, separator x and minor 43. On an
    // early return the version stays invalid but keeps its text, which the ordering of invalid
    // versions uses.
    SimPluginVersion version;
    version.text = text;
    std::size_t at = 0;
    while (at < text.size() && !isDigit(text[at]))
        ++at;
    if (at == text.size())
        return version;
    version.major = readDigits(text, at);
    if (at == text.size())
        return version;
    version.separator = text[at++];
    const std::size_t minorStart = at;
    version.minor = readDigits(text, at);
    // There must be at least one digit after the separator and nothing after those digits: "10x"
    // and "10x43b" are both invalid.
    version.valid = at > minorStart && at == text.size();
    return version;
}

bool operator<(const SimPluginVersion& a, const SimPluginVersion& b)
{
    // Validity is compared first, so the numbers of an invalid version, which may be partly
    // filled, do not take part in the order. Numbers compare as numbers: 9x50 comes before 10x43.
    if (a.valid != b.valid)
        return !a.valid;
    if (!a.valid)
        return a.text < b.text;
    if (a.major != b.major)
        return a.major < b.major;
    if (a.minor != b.minor)
        return a.minor < b.minor;
    return static_cast<signed char>(a.separator) < static_cast<signed char>(b.separator);
}

kelm::String SimPluginInfo::displayText() const
{
    return kelm::String(L"%0 %1").arg(name).arg(kelm::String::fromUtf8(version.text));
}

std::optional<SimPluginInfo> SimPluginInfo::fromPath(const kelm::String& path)
{
    const std::string fileName = std::filesystem::path(path.toUtf8()).filename().string();
    // The inner split removes the file extension, the outer one takes the part before it:
    // "VZVE9.10x43.PX6X.so" leaves the stem "VZVE9.10x43" and the extension "PX6X".
    NameParts parts = splitExtension(splitExtension(fileName).stem);
    std::uint32_t generation = DefaultGeneration;
    if (isGenerationMark(parts.extension)) {
        // Three characters belong to the mark itself, two in front and one behind, so "PX6X"
        // leaves "6".
        const std::string middle = parts.extension.substr(2, parts.extension.size() - 3);
        if (!std::all_of(middle.begin(), middle.end(), isDigit)) {
            // Not a plug-in this designer can name: passed over, and said so.
            logLine(kelm::logging::Level::Warning, "Simulator plug-in skipped, its generation mark is no number: ",
                    path.toUtf8());
            return std::nullopt;
        }
        std::size_t at = 0;
        generation = readDigits(middle, at);
        // With the mark taken off, the version is the last part again: "VZVE9.10x43" splits into
        // "VZVE9" and "10x43".
        parts = splitExtension(parts.stem);
    }
    SimPluginVersion version = SimPluginVersion::parse(parts.extension);
    if (!version.valid)
        return std::nullopt;
    SimPluginInfo info;
    info.name = kelm::String::fromUtf8(parts.stem);
    info.version = std::move(version);
    info.generation = generation;
    info.path = path;
    return info;
}

SimPluginDiscovery::SimPluginDiscovery() : SimPluginDiscovery(kelm::DefaultFolder()) {}

SimPluginDiscovery::SimPluginDiscovery(kelm::String programFolder) : m_programFolder(std::move(programFolder))
{
    discover();
}

void SimPluginDiscovery::discover()
{
    m_plugins.clear();
    m_knownPaths.clear();
    const kelm::String folder = kelm::JoinPath(m_programFolder, PluginFolderName);
    m_hostPath = kelm::JoinPath(folder, HostProgramName);
    // The standard folder stands first, so its plug-ins come before those of the override's
    // folders.
    m_folders = {folder};
    readOverride();
    for (const kelm::String& each : m_folders)
        scan(each);
}

void SimPluginDiscovery::readOverride()
{
    const kelm::String path = kelm::JoinPath(m_programFolder, OverrideFileName);
    if (!kelm::PathExists(path))
        return;
    // The user's file: whatever it holds, what was read before a fault stays.
    try {
        kelm::ArchiveXml archive(path, kelm::Archive::Load);
        kelm::ArchiveElementScope root(archive, true);
        if (!archive.beginElement(L"simulator"))
            return;
        {
            // The inner block ends the host element's scope before the cursor below starts on the
            // firmware elements.
            kelm::ArchiveElementScope host(archive, true);
            if (archive.beginElement(L"host")) {
                kelm::String text;
                archive.serializeText(text);
                m_hostPath = text;
            }
        }
        kelm::ArchiveChildElementCursor firmware(L"firmware", archive);
        while (firmware.nextChildElement()) {
            kelm::String text;
            archive.serializeText(text);
            m_folders.push_back(text);
        }
    } catch (const std::exception& e) {
        logLine(kelm::logging::Level::Warning, "Simulator override file not read: ", e.what());
    }
}

void SimPluginDiscovery::scan(const kelm::String& folder)
{
    std::vector<kelm::String> files;
    if (!kelm::findFiles(folder, PluginPattern, files))
        return;
    // Paths are made absolute and normalised before they are compared, so "a/../sim/x.so" and
    // "sim/x.so" count as one file. The normalisation is lexical: a symbolic link keeps a path of
    // its own.
    for (const kelm::String& file : files)
        record(kelm::String::fromUtf8(std::filesystem::absolute(file.toUtf8()).lexically_normal().string()));
}

bool SimPluginDiscovery::record(const kelm::String& path)
{
    if (m_knownPaths.contains(path))
        return false;
    std::optional<SimPluginInfo> info = SimPluginInfo::fromPath(path);
    if (!info)
        return false;
    m_plugins.push_back(std::move(*info));
    // A path becomes known only once its name has parsed; a rejected file is examined again if
    // another folder leads to it.
    m_knownPaths.insert(path);
    return true;
}

std::optional<std::size_t> defaultPluginIndex(const std::vector<const SimPluginInfo*>& plugins)
{
    if (plugins.empty())
        return std::nullopt;
    std::size_t best = 0;
    for (std::size_t i = 1; i < plugins.size(); ++i) {
        const SimPluginInfo& candidate = *plugins[i];
        const SimPluginInfo& chosen = *plugins[best];
        // Generation outranks version: 10x43 of generation 6 is chosen over 11x0 of generation 3.
        // Both comparisons are strict, so the first of equal plug-ins stays chosen.
        if (candidate.generation > chosen.generation ||
            (candidate.generation == chosen.generation && chosen.version < candidate.version))
            best = i;
    }
    return best;
}
