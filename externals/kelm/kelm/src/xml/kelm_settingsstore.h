// kelm::Settings: the key and value store kept in one XML file (the theme store on
// "theme.xml", and the base of the application's user settings).
//
// File layout:
//   <settings><kvp><![CDATA[{"theme/dark":true}]]></kvp></settings>
// The CDATA text is the whole value map in the Variant text form (kelm_varianttext.h), keys in
// order.
//
// Changes are never written at once: the first change after a save queues one flush on the
// GUI thread, so any number of changes before the GUI thread gets there cost one write. The
// store is used on the GUI thread only; it has no lock of its own.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "data/kelm_settings.h"
#include "data/kelm_variant.h"

namespace kelm {

class Archive;

class Settings : public GuardedObject, public ISettings
{
public:
    // Empty, with no file path; reads nothing.
    Settings();
    // Reads the file when something exists at path. A file that cannot be read (the error is
    // logged when it is raised) leaves the store empty: the next save replaces it.
    explicit Settings(const String& path);
    // Does not save: an owner that wants pending changes on disk flushes first.
    ~Settings() override;
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // Reads the file at path; the archive's exceptions pass. Afterwards not modified, and
    // path is the file path.
    virtual void load(const String& path);
    // load(currentFilePath()) when something exists there; otherwise nothing.
    virtual void load();
    // When modified: announces the change to the windows, saves, and emits flushed. A save
    // that fails is logged and leaves the store modified; flush never throws, so the result
    // does not depend on which queue ran it.
    virtual void flush();
    // Replaces the file at path atomically, then sets the file path and clears modified. A
    // failure throws the archive's exception; the store stays modified and the file is as
    // it was.
    virtual void save(const String& path);
    virtual void save();
    // The element "settings" and its values; reading a file with another root changes no
    // value.
    virtual void serialize(Archive& archive);
    // Remembered folders of file dialogs, kept by derived stores: the base throws Exception
    // "Settings::getLastFolder not implemented" / "Settings::setLastFolder not implemented".
    virtual String getLastFolder(const String& dialogName);
    virtual void setLastFolder(const String& dialogName, const String& folder);

    // A null value removes the key (through remove) and answers whether it was there. A value
    // equal to the stored one changes nothing; otherwise the value is stored and the store
    // marked modified. An empty value on an absent key inserts it unmarked.
    bool setValue(const String& key, const Variant& value) override;
    // Inserts nothing.
    Variant value(const String& key, const Variant& defaultValue) override;
    // An absent key changes nothing.
    void remove(const String& key) override;

    bool contains(const String& key) const;
    // The file path, or the process-wide default when it is empty. The default, when not set,
    // is "user_settings.xml" in the per-user data folder (created).
    String currentFilePath() const;
    // Reads and writes nothing.
    void setFilePath(const String& path) { m_filePath = path; }
    static void setDefaultFilePath(const String& path);

    const String& filePath() const noexcept { return m_filePath; }
    bool isModified() const noexcept { return m_modified; }
    const VariantMap& values() const noexcept { return m_values; }

    // Connected to flush by the constructor; queued on the GUI thread by a change.
    Signal<> flushRequest;
    // After every flush that saved the store.
    Signal<> flushed;

protected:
    // The element "kvp" inside whatever element the caller opened. Writing skips, with a
    // Warning naming the key, a value that has no text form, so every other key is still
    // saved. Reading inserts the keys the store does not hold yet; a text that is not an
    // object inserts nothing.
    void serializeValues(Archive& archive);
    // Marks the store modified and queues a flush unless one is queued already. A queue that
    // refuses the flush throws; the store stays modified and the next change tries again.
    void markModified();

    String m_filePath;
    bool m_modified = false;
    VariantMap m_values;

private:
    bool m_flushQueued = false;
};

// What a flush calls first to tell every top-level window, later on the GUI thread, that
// settings changed. The toolkit installs it; until then a flush tells nobody. Returns the
// previous one.
using SettingsChangedBroadcast = void (*)();
SettingsChangedBroadcast setSettingsChangedBroadcast(SettingsChangedBroadcast broadcast) noexcept;

} // namespace kelm
