#include "settings_usersettings.h"

#include "document/setup_tempfolder.h"

#include "base/kelm_logging.h"
#include "data/kelm_archive.h"
#include "gui/kelm_gui_wx_app.h"
#include "gui/kelm_gui_wx_systemcolour.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_path.h"
#include "xml/kelm_archivexml.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace {

constexpr const wchar_t* FileName = L"user_settings.xml";
constexpr const wchar_t* RootElement = L"user_settings";
constexpr const wchar_t* ThemeFileName = L"theme.xml";
constexpr const wchar_t* DarkThemeKey = L"theme/dark";

template <typename... Args>
void logLine(kelm::logging::Level level, const Args&... args)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(level, args...);
}

// The system colours the dark theme replaces, in the order they are set.
struct DarkSystemColour
{
    int index;
    std::uint32_t rgb;
};
constexpr DarkSystemColour DarkSystemColours[] = {
    {8, 0xF1F1F1},  {9, 0xFFFFFF},  {19, 0xF1F1F1}, {18, 0xF1F1F1}, {12, 0x1E1E1E}, {5, 0x252526},
    {15, 0x2D2D30}, {16, 0x3F3F46}, {20, 0x696972}, {4, 0x252526},  {7, 0xF1F1F1},
};

void overrideDarkSystemColours()
{
    for (const DarkSystemColour& entry : DarkSystemColours) {
        const kelm::gui::wx::Rgba colour{static_cast<std::uint8_t>(entry.rgb >> 16),
                                         static_cast<std::uint8_t>(entry.rgb >> 8),
                                         static_cast<std::uint8_t>(entry.rgb), 255};
        kelm::gui::wx::setSystemColourOverride(entry.index, colour);
    }
}

} // namespace

UserSettings& UserSettings::instance()
{
    static UserSettings store;
    return store;
}

kelm::String UserSettings::userSettingsPath()
{
    return kelm::JoinPath(kelm::AppDataFolder(), FileName);
}

bool darkThemeSetting()
{
    // A temporary store: the theme file is written only by the theme command.
    kelm::Settings theme(kelm::JoinPath(kelm::AppDataFolder(), ThemeFileName));
    const bool dark = theme.value(DarkThemeKey, kelm::Variant(true)).toBool();
    theme.flush();
    return dark;
}

void storeDarkThemeSetting(bool dark)
{
    // A store of its own on the theme file: the user settings' file is not the theme's.
    kelm::Settings theme(kelm::JoinPath(kelm::AppDataFolder(), ThemeFileName));
    theme.setValue(DarkThemeKey, kelm::Variant(dark));
    theme.save();
}

UserSettings::UserSettings()
{
    applyTheme();
}

void UserSettings::applyTheme()
{
    kelm::gui::wx::App* const app = kelm::gui::wx::App::instance();
    if (app == nullptr)
        return;
    const bool dark = darkThemeSetting();
    app->setTheme(dark ? 1 : 0);
    if (dark)
        overrideDarkSystemColours();
}

void UserSettings::load(const kelm::String& path)
{
    logLine(kelm::logging::Level::Info, "UserSettings::load ", path);
    try {
        kelm::ArchiveXml archive(path, kelm::Archive::Load);
        serialize(archive);
    } catch (...) {
        m_unreadFile = path;
        throw;
    }
    m_modified = false;
}

void UserSettings::load()
{
    logLine(kelm::logging::Level::Info, "UserSettings::load");
    const kelm::String path = userSettingsPath();
    if (kelm::PathExists(path))
        load(path);
}

void UserSettings::save(const kelm::String& path)
{
    // The end of the run, after the application object: nothing is written any more.
    if (kelm::gui::wx::App::instance() == nullptr)
        return;
    logLine(kelm::logging::Level::Info, "UserSettings::save ", path);
    keepUnreadFile(path);
    kelm::ArchiveXml archive(path, kelm::Archive::Save);
    archive.setNewlines(true);
    serialize(archive);
    archive.close();
    m_modified = false;
}

void UserSettings::keepUnreadFile(const kelm::String& path)
{
    // A file that could not be read is the user's to look at or mend: the first save over it
    // moves it aside instead of writing the defaults over it.
    if (m_unreadFile.empty() || m_unreadFile != path)
        return;
    m_unreadFile.clear();
    std::error_code failed;
    const std::filesystem::path file(path.toUtf8());
    std::filesystem::rename(file, std::filesystem::path(file).concat(DamagedFileSuffix), failed);
    if (failed)
        logLine(kelm::logging::Level::Warning, "UserSettings::save: cannot keep the unread file: ", failed.message());
}

void UserSettings::save()
{
    logLine(kelm::logging::Level::Info, "UserSettings::save");
    save(userSettingsPath());
}

void UserSettings::serialize(kelm::Archive& archive)
{
    kelm::ArchiveElementScope scope(archive, true);
    if (!archive.beginElement(RootElement))
        return;
    serializeValues(archive);
}

namespace {

kelm::String lastFolderKey(const kelm::String& dialogName)
{
    return kelm::String(L"folders/") + dialogName;
}

} // namespace

kelm::String UserSettings::getLastFolder(const kelm::String& dialogName)
{
    return readLastFolderSetting(dialogName, dialogName);
}

void UserSettings::setLastFolder(const kelm::String& dialogName, const kelm::String& folder)
{
    setValue(lastFolderKey(dialogName), kelm::Variant(folder));
}

kelm::String UserSettings::readLastFolderSetting(const kelm::String& dialogName, const kelm::String& defaultSubfolder)
{
    kelm::String stored = value(lastFolderKey(dialogName), kelm::Variant()).toString();
    stored.Trim(true).Trim(false);
    // A folder removed since (an unplugged drive, a deleted project) is no place to start.
    if (!stored.empty() && kelm::DirectoryExists(stored))
        return stored;
    return kelm::DocumentsPath(defaultSubfolder, true);
}

kelm::String UserSettings::tempFolder() const
{
    return configuredTempBaseFolderSetting();
}

void UserSettings::setTempFolder(const kelm::String& folder)
{
    setConfiguredTempBaseFolderSetting(folder);
    markModified();
}
