// UserSettings: the designer's one store of user preferences, kept as "user_settings.xml" in
// the per-user data folder:
//   <user_settings><kvp><![CDATA[{"key":value,...}]]></kvp> ...later elements... </user_settings>
// The remembered folders of file dialogs are keys of that map ("folders/last_setup").
// Elements it does not know are skipped on reading, so later sections ("general", the
// remembered folders) join without a change of format. Creating it reads the theme choice
// "theme/dark" (default dark) from "theme.xml" into the application object.
// GUI thread only, but for tempFolder(), which any thread may call.
#pragma once

#include "settings_unreadfile.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "data/kelm_autosaveoptions.h"
#include "data/kelm_variant.h"
#include "xml/kelm_settingsstore.h"

#include <utility>

namespace kelm {
class PropertyModel;
}

// Every value of the store at one moment; Cancel in the preferences returns to it.
class SettingsMemento : public kelm::RCObject
{
public:
    explicit SettingsMemento(kelm::VariantMap values) : m_values(std::move(values)) {}
    const kelm::VariantMap& values() const noexcept { return m_values; }

private:
    kelm::VariantMap m_values;
};

class UserSettings : public kelm::Settings
{
public:
    // The process-wide store, made on the first call (thread-safe) and destroyed at exit.
    static UserSettings& instance();

    // The file the store is read from and saved to: "user_settings.xml" in the per-user
    // data folder (created).
    static kelm::String userSettingsPath();
    // The file load() reads and save() writes: the file path when one was set (a script may
    // send the settings to a scratch file), else userSettingsPath().
    kelm::String storePath() const;

    // Reads path; unlike the base, path does not become the store's file. Logs
    // "UserSettings::load" with the path. The archive's exceptions pass.
    void load(const kelm::String& path) override;
    // load(storePath()) when that file exists.
    void load() override;
    // Writes path, but only while an application object (kelm::gui::wx::App) exists; logs "UserSettings::save".
    // A file that load could not read is first moved aside to its name + UnreadFile::DamagedSuffix.
    void save(const kelm::String& path) override;
    void save() override;
    void serialize(kelm::Archive& archive) override;

    // The remembered folder of a named file dialog, kept as text under "folders/" + name.
    // getLastFolder(name) is readLastFolderSetting(name, name).
    kelm::String getLastFolder(const kelm::String& dialogName) override;
    void setLastFolder(const kelm::String& dialogName, const kelm::String& folder) override;
    // The stored folder, trimmed, while it names an existing folder; else the documents
    // sub-folder defaultSubfolder, created (the documents folder itself for an empty one).
    kelm::String readLastFolderSetting(const kelm::String& dialogName, const kelm::String& defaultSubfolder);

    // The base temporary folder, held by the setup library's process-wide holder; no copy is
    // kept here.
    kelm::String tempFolder() const;
    void setTempFolder(const kelm::String& folder);

    // The locked-setup auto-save options, kept as their enumerators' names under the auto-save
    // service's keys. A name reads without regard to case; an unknown, missing or null one
    // reads as 0. While the program generates its help (the start-up's mode), the overwrite
    // rule reads as AlwaysOverwrite whatever is stored. The embedded path is on unless off.
    kelm::AutoSaveLockedSetup autoSaveLockedSetupOption() const;
    void setAutoSaveLockedSetupOption(kelm::AutoSaveLockedSetup option);
    kelm::AutoSaveLockedSetupNaming autoSaveLockedSetupNamingOption() const;
    void setAutoSaveLockedSetupNamingOption(kelm::AutoSaveLockedSetupNaming option);
    kelm::OverwriteAutoSave autoSaveLockedSetupOverwriteOption() const;
    void setAutoSaveLockedSetupOverwriteOption(kelm::OverwriteAutoSave option);
    bool autoSaveLockedSetupEmbedFilenameOption() const;
    void setAutoSaveLockedSetupEmbedFilenameOption(bool embed);

    // The categories "Tooltips" (the tool-tip service's times) and "Locked Setup Auto Save"
    // (the options above), appended to model; found again when model has them already.
    void addPreferenceProperties(kelm::PropertyModel& model);

    // A snapshot of every value; restoreMemento puts them back (a store that differs becomes
    // modified) and tells every window at once that the settings changed.
    kelm::RCPtr<SettingsMemento> createMemento() const;
    void restoreMemento(const SettingsMemento& memento);

    // The creation steps, open for tests: reads the theme and sets the application object's.
    UserSettings();

private:
    void applyTheme();

    UnreadFile m_unreadFile;
};

// The theme choice of theme.xml: "theme/dark", true when absent.
bool darkThemeSetting();
// Writes the dark-theme choice to the theme file at once; it takes effect at the next start.
// kelm::Exception when the file cannot be written.
void storeDarkThemeSetting(bool dark);
