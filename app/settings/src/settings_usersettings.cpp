/*
 * Keeps the user preferences in one process-wide store and connects them to their file, the
 * preferences grid, the theme and the tool-tip service. The auto-save options and the dialog
 * folders are values of the inherited store, which load and save pass through serialize to an XML
 * archive. The temporary folder and the tool-tip times are held elsewhere and only forwarded from
 * here. The constructor applies the theme, so the application object must exist before the first
 * call of instance(), or the theme is not set.
 */
#include "settings_usersettings.h"

#include "document/setup_tempfolder.h"
#include "export/setup_autosavelockedsetup.h"

#include "base/kelm_logging.h"
#include "data/kelm_archive.h"
#include "data/kelm_enumnametable.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/app/kelm_gui_wx_settingsevent.h"
#include "gui/popups/kelm_gui_wx_tooltipservice.h"
#include "model/kelm_propertycategory.h"
#include "model/kelm_propertymodel.h"
#include "model/kelm_valuepolicies.h"
#include "base/kelm_stringarg.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_path.h"
#include "xml/kelm_archivexml.h"

#include <cstdint>

namespace {

constexpr const wchar_t* FileName = L"user_settings.xml";
constexpr const wchar_t* RootElement = L"user_settings";
constexpr const wchar_t* ThemeFileName = L"theme.xml";
constexpr const wchar_t* DarkThemeKey = L"theme/dark";

// Logging is optional: without a logger the line is dropped and the caller goes on.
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
    // Packed as 0xRRGGBB, with no alpha part.
    std::uint32_t rgb;
};
constexpr DarkSystemColour DarkSystemColours[] = {
    {8, 0xF1F1F1},  {9, 0xFFFFFF},  {19, 0xF1F1F1}, {18, 0xF1F1F1}, {12, 0x1E1E1E}, {5, 0x252526},
    {15, 0x2D2D30}, {16, 0x3F3F46}, {20, 0x696972}, {4, 0x252526},  {7, 0xF1F1F1},
};

void overrideDarkSystemColours()
{
    for (const DarkSystemColour& entry : DarkSystemColours) {
        // Each cast keeps the low eight bits of the shifted value. For 0x2D2D30 the shift by 16
        // gives red 0x2D, the shift by 8 gives 0x2D2D, cut to green 0x2D, and the plain cast
        // leaves blue 0x30. Alpha is fixed at 255, fully opaque.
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

kelm::String UserSettings::storePath() const
{
    // Worked out anew at every load() and save(), so a file path set in between takes effect at
    // the next one.
    return filePath().empty() ? userSettingsPath() : filePath();
}

bool darkThemeSetting()
{
    // A temporary store: the theme file is written only by the theme command.
    kelm::Settings theme(kelm::JoinPath(kelm::AppDataFolder(), ThemeFileName));
    // The default must stay true: it is what makes a user who never chose a theme start with the
    // dark one.
    const bool dark = theme.value(DarkThemeKey, kelm::Variant(true)).toBool();
    theme.flush();
    return dark;
}

void storeDarkThemeSetting(bool dark)
{
    // A store of its own on the theme file: the user settings' file is not the theme's.
    kelm::Settings theme(kelm::JoinPath(kelm::AppDataFolder(), ThemeFileName));
    // This store is a local one and gone on return, so the value has to be saved here as well as
    // set.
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
    // Without an application object there is nothing to theme, and the theme file is not read
    // either. Nothing calls this again later, as the constructor is its only caller.
    if (app == nullptr)
        return;
    const bool dark = darkThemeSetting();
    app->setTheme(dark ? 1 : 0);
    // The overrides belong to the dark theme alone; with the other one the system colours are left
    // as they are.
    if (dark)
        overrideDarkSystemColours();
}

void UserSettings::load(const kelm::String& path)
{
    logLine(kelm::logging::Level::Info, "UserSettings::load ", path);
    try {
        // The archive is made inside the try block, so a failure to open or parse the file is
        // remembered just as one raised by serialize.
        kelm::ArchiveXml archive(path, kelm::Archive::Load);
        serialize(archive);
    } catch (...) {
        // Remembered so that the next save to this same path moves the file aside; the exception
        // still reaches the caller.
        m_unreadFile.remember(path);
        throw;
    }
    // Reached only after a complete read. A failed one leaves the flag as it was.
    m_modified = false;
}

void UserSettings::load()
{
    logLine(kelm::logging::Level::Info, "UserSettings::load");
    const kelm::String path = storePath();
    // A missing file is no error: the store keeps the values it has.
    if (kelm::PathExists(path))
        load(path);
}

void UserSettings::save(const kelm::String& path)
{
    // The end of the run, after the application object: nothing is written any more.
    if (kelm::gui::wx::App::instance() == nullptr)
        return;
    logLine(kelm::logging::Level::Info, "UserSettings::save ", path);
    // Has to come before the archive that writes to the same path, or the unread file's content
    // would be gone before it could be kept.
    m_unreadFile.keepAsideBeforeSaving(path);
    kelm::ArchiveXml archive(path, kelm::Archive::Save);
    archive.setNewlines(true);
    serialize(archive);
    archive.close();
    // Cleared last, so an exception from serialize or close leaves the store marked as modified
    // and a later save can try again.
    m_modified = false;
}

void UserSettings::save()
{
    logLine(kelm::logging::Level::Info, "UserSettings::save");
    save(storePath());
}

// Serves both directions: the archive's mode decides whether the values are read or written.
void UserSettings::serialize(kelm::Archive& archive)
{
    kelm::ArchiveElementScope scope(archive, true);
    // When reading a document with another root this fails, and no value is taken from it.
    if (!archive.beginElement(RootElement))
        return;
    serializeValues(archive);
}

namespace {

kelm::String lastFolderKey(const kelm::String& dialogName)
{
    // The dialog "last_setup" gives the key "folders/last_setup".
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
    // A null default reads as empty text, so a dialog never used before falls through to the
    // documents folder. The same happens to a stored value of blanks only, which is empty once
    // trimmed.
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
    // The folder goes to its holder and not through setValue, so the store has to be marked by
    // hand.
    markModified();
}

namespace {

kelm::String key(const char* name)
{
    return kelm::String::fromUtf8(name);
}

// One reading rule for every enumerated option: the name table of the enumeration.
// What value(name, default) answers, for the const readers.
kelm::Variant storedValue(const UserSettings& store, const char* name, const kelm::Variant& defaultValue)
{
    // find leaves the map as it is when the key is absent, which lets const readers use it.
    const auto found = store.values().find(key(name));
    return found != store.values().end() ? found->second : defaultValue;
}

// A missing key travels as a null value, then as its text, into the name table, whose answer for
// an unknown name is the option's fallback.
template <class E>
E storedOption(const UserSettings& store, const char* name)
{
    return kelm::EnumNameTable<E>::instance().valueOf(storedValue(store, name, kelm::Variant()).toString());
}

template <class E>
void storeOption(UserSettings& store, const char* name, E option)
{
    // Stored by name and not by number, so renumbering the enumerators does not change what an
    // existing file means, while renaming one does.
    store.setValue(key(name), kelm::Variant(kelm::EnumNameTable<E>::instance().nameOf(option)));
}

// Pairs each label with its enumerator in the order given. The labels are translated when the
// policy is built, so only the enumerators' names, not the shown texts, reach the file.
template <class E>
kelm::EnumChoicePolicy<E> choices(std::initializer_list<std::pair<const wchar_t*, E>> entries)
{
    kelm::EnumChoicePolicy<E> policy;
    for (const auto& [label, value] : entries)
        policy.entries.emplace_back(kelm::translate(label), value);
    return policy;
}

// The tool-tip times live in the service, which the grid edits directly.
struct ToolTipTimes
{
    double dwell() const { return kelm::gui::wx::ToolTipService::instance().dwellTime(); }
    void setDwell(double seconds) { kelm::gui::wx::ToolTipService::instance().setDwellTime(seconds); }
    double show() const { return kelm::gui::wx::ToolTipService::instance().showTime(); }
    void setShow(double seconds) { kelm::gui::wx::ToolTipService::instance().setShowTime(seconds); }
};

ToolTipTimes& toolTipTimes()
{
    // Static because the model keeps working with this address after addPreferenceProperties has
    // returned.
    static ToolTipTimes times;
    return times;
}

} // namespace

kelm::AutoSaveLockedSetup UserSettings::autoSaveLockedSetupOption() const
{
    return storedOption<kelm::AutoSaveLockedSetup>(*this, AutoSaveLockedSetupService::ModeKey);
}

void UserSettings::setAutoSaveLockedSetupOption(kelm::AutoSaveLockedSetup option)
{
    storeOption(*this, AutoSaveLockedSetupService::ModeKey, option);
}

kelm::AutoSaveLockedSetupNaming UserSettings::autoSaveLockedSetupNamingOption() const
{
    return storedOption<kelm::AutoSaveLockedSetupNaming>(*this, AutoSaveLockedSetupService::NamingKey);
}

void UserSettings::setAutoSaveLockedSetupNamingOption(kelm::AutoSaveLockedSetupNaming option)
{
    storeOption(*this, AutoSaveLockedSetupService::NamingKey, option);
}

kelm::OverwriteAutoSave UserSettings::autoSaveLockedSetupOverwriteOption() const
{
    // Help generation runs unattended: no question may wait for an answer.
    if (autoSaveHelpGenerationMode())
        return kelm::OverwriteAutoSave::AlwaysOverwrite;
    return storedOption<kelm::OverwriteAutoSave>(*this, AutoSaveLockedSetupService::OverwriteKey);
}

void UserSettings::setAutoSaveLockedSetupOverwriteOption(kelm::OverwriteAutoSave option)
{
    storeOption(*this, AutoSaveLockedSetupService::OverwriteKey, option);
}

bool UserSettings::autoSaveLockedSetupEmbedFilenameOption() const
{
    // The default used here must agree with embed.defaultValue in addPreferenceProperties, or the
    // grid would show another default than the one in force.
    return storedValue(*this, AutoSaveLockedSetupService::EmbedFileNameKey, kelm::Variant(true)).toBool();
}

void UserSettings::setAutoSaveLockedSetupEmbedFilenameOption(bool embed)
{
    setValue(key(AutoSaveLockedSetupService::EmbedFileNameKey), kelm::Variant(embed));
}

// Binds each row to a getter and a setter instead of copying values into the model, so an edit in
// the grid goes straight to the service or the store. The model therefore relies on this store for
// as long as its rows are used.
void UserSettings::addPreferenceProperties(kelm::PropertyModel& model)
{
    using kelm::translate;
    kelm::PropertyCategory* const tooltips = model.category(L"tooltips", translate(L"Tooltips"));
    kelm::RealPropertyPolicy dwell;
    dwell.defaultValue = kelm::gui::wx::ToolTipService::DefaultDwellTime;
    model.addBoundProperty(
        L"tooltip_dwell", translate(L"Tooltip Dwell Time [s]"),
        translate(L"The time in seconds that the mouse must dwell over a control before the tooltip is displayed."),
        &toolTipTimes(), &ToolTipTimes::dwell, &ToolTipTimes::setDwell, dwell, tooltips);
    kelm::RealPropertyPolicy show;
    show.defaultValue = kelm::gui::wx::ToolTipService::DefaultShowTime;
    model.addBoundProperty(
        L"tooltip_show", translate(L"Tooltip Show Time [s]"),
        translate(L"The time in seconds that the tooltips are shown for.  Set to 0 to disable tooltips."),
        &toolTipTimes(), &ToolTipTimes::show, &ToolTipTimes::setShow, show, tooltips);

    kelm::PropertyCategory* const autoSave =
        model.category(L"auto_save_locked_setups", translate(L"Locked Setup Auto Save"));
    using Mode = kelm::AutoSaveLockedSetup;
    // The storage key serves as the property's name too, so the row and the stored value share one
    // identifier.
    model.addBoundProperty(
        key(AutoSaveLockedSetupService::ModeKey), translate(L"Auto Save"),
        translate(L"Automatically save locked setup, e.g. for external simulators / scrutineering."), this,
        &UserSettings::autoSaveLockedSetupOption, &UserSettings::setAutoSaveLockedSetupOption,
        choices<Mode>({{L"Never", Mode::Never}, {L"On Save", Mode::OnSave}, {L"When Programming", Mode::WhenProgramming}}),
        autoSave);
    using Naming = kelm::AutoSaveLockedSetupNaming;
    model.addBoundProperty(key(AutoSaveLockedSetupService::NamingKey), translate(L"Auto Save Naming"),
                           translate(L"Controls the way that auto-saved locked setups are named"), this,
                           &UserSettings::autoSaveLockedSetupNamingOption,
                           &UserSettings::setAutoSaveLockedSetupNamingOption,
                           choices<Naming>({{L"Match Setup Name", Naming::MatchSetup},
                                            {L"MD5", Naming::MD5},
                                            {L"Match Setup.<MD5>", Naming::MatchSetupDotMD5}}),
                           autoSave);
    using Overwrite = kelm::OverwriteAutoSave;
    // Bound to the getter with the help-generation rule, so in that mode the row shows Always
    // Overwrite while the setter still stores what is chosen.
    model.addBoundProperty(
        key(AutoSaveLockedSetupService::OverwriteKey), translate(L"Overwrite Mode"),
        translate(L"Controls file overwrite behaviour when a locked setup is automatically saved."), this,
        &UserSettings::autoSaveLockedSetupOverwriteOption, &UserSettings::setAutoSaveLockedSetupOverwriteOption,
        choices<Overwrite>({{L"Always Ask", Overwrite::AlwaysAsk},
                            {L"Always Overwrite", Overwrite::AlwaysOverwrite},
                            {L"Never", Overwrite::Never}}),
        autoSave);
    kelm::YesNoPolicy embed;
    embed.defaultValue = true;
    embed.hasDefault = true;
    model.addBoundProperty(key(AutoSaveLockedSetupService::EmbedFileNameKey), translate(L"Embed Setup Path"),
                           translate(L"When auto-saving locked setups, control whether or not to include the full "
                                     L"path to the original setup file."),
                           this, &UserSettings::autoSaveLockedSetupEmbedFilenameOption,
                           &UserSettings::setAutoSaveLockedSetupEmbedFilenameOption, embed, autoSave);
}

kelm::RCPtr<SettingsMemento> UserSettings::createMemento() const
{
    // The memento's constructor takes the map by value, so the snapshot has a map of its own.
    return kelm::makeRC<SettingsMemento>(m_values);
}

void UserSettings::restoreMemento(const SettingsMemento& memento)
{
    // Equal values are not assigned, so cancelling without an edit does not mark the store as
    // modified. The broadcast below is sent in either case.
    if (!kelm::equalContainers(m_values, memento.values())) {
        m_values = memento.values();
        markModified();
    }
    // Windows that show an option read it again before the caller goes on.
    if (kelm::gui::wx::App::instance() != nullptr)
        kelm::gui::wx::SettingsChangedEvent::broadcast();
}
