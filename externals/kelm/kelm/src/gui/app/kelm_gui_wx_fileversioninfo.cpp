/*
 * Answers version queries from constants built into the program, after checking that the requested
 * path names the running executable. load makes the reader valid or leaves it empty, and the
 * getters depend on that state. Strings are looked up only under the program's one translation.
 */
#include "gui/app/kelm_gui_wx_fileversioninfo.h"

#include "system/kelm_path.h"

#include "screenmill_version.h"

#include <array>
#include <filesystem>
#include <system_error>

namespace kelm::gui::wx {

namespace {

namespace version = screenmill::version;

// Language 1 with code page 2 would be packed as 0x00020001; language() and codePage() take the
// halves apart again.
constexpr std::uint32_t ProgramTranslation =
    static_cast<std::uint32_t>(version::Language) | (static_cast<std::uint32_t>(version::CodePage) << 16);

struct StringEntry
{
    const wchar_t* key;
    const wchar_t* value;
};

constexpr std::array<StringEntry, 2> ProgramStrings{{
    {L"BuildDateTime", version::BuildDateTime},
    {L"LegalCopyright", version::LegalCopyright},
}};

bool isRunningProgram(const String& path)
{
    const String program = ModulePath();
    if (path.empty() || program.empty())
        return false;
    std::error_code ec;
    // Compares the files themselves, not the texts, so a symbolic link to the program matches too.
    // A path that cannot be examined sets ec and counts as a different file instead of throwing.
    const bool same = std::filesystem::equivalent(systemPath(path), systemPath(program), ec);
    return !ec && same;
}

} // namespace

std::unique_ptr<FileVersionInfo> FileVersionInfo::forThisProgram()
{
    auto info = std::make_unique<FileVersionInfo>();
    info->load(ModulePath());
    return info;
}

std::unique_ptr<FileVersionInfo> FileVersionInfo::forFile(const String& path)
{
    // The result is never null: a file without a record gives a reader whose isValid() is false.
    auto info = std::make_unique<FileVersionInfo>();
    info->load(path);
    return info;
}

void FileVersionInfo::reset() noexcept
{
    m_valid = false;
    m_translationCount = 0;
    m_translationIndex = 0;
}

bool FileVersionInfo::load(const String& path)
{
    // Clears first, so that a reader used again for another file keeps nothing of the earlier one.
    reset();
    if (!isRunningProgram(path))
        return false;
    m_valid = true;
    m_translationCount = 1;
    return m_valid;
}

FileVersionInfo::Version FileVersionInfo::version() const noexcept
{
    if (!m_valid)
        return {};
    return Version{version::Major, version::Minor, version::Patch, version::Build};
}

String FileVersionInfo::stringValue(const String& key) const
{
    if (!m_valid || key.empty())
        return {};
    // The program's record holds its strings under its one translation only.
    if (translation() != ProgramTranslation)
        return {};
    for (const StringEntry& entry : ProgramStrings) {
        if (key.CmpNoCase(entry.key) == 0)
            return String(entry.value);
    }
    return {};
}

std::uint32_t FileVersionInfo::translation(std::size_t index) const noexcept
{
    // After a reset the count is 0, so index 0 also gives 0.
    return m_valid && index < m_translationCount ? ProgramTranslation : 0;
}

std::uint16_t FileVersionInfo::language(std::size_t index) const noexcept
{
    return static_cast<std::uint16_t>(translation(index) & 0xFFFF);
}

std::uint16_t FileVersionInfo::codePage(std::size_t index) const noexcept
{
    return static_cast<std::uint16_t>(translation(index) >> 16);
}

} // namespace kelm::gui::wx
