#include "xml/kelm_settingsstore.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "base/kelm_stringarg.h"
#include "core/kelm_postsignal.h"
#include "data/kelm_archive.h"
#include "data/kelm_varianttext.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_path.h"
#include "xml/kelm_archivexml.h"

#include <atomic>
#include <exception>
#include <mutex>

namespace kelm {

namespace {

constexpr const wchar_t* DefaultFileName = L"user_settings.xml";

std::atomic<SettingsChangedBroadcast> g_broadcast{nullptr};

struct DefaultPath
{
    std::mutex mutex;
    String path;
};

DefaultPath& defaultPath()
{
    static DefaultPath instance;
    return instance;
}

void logWarning(const char* where, const String& key)
{
    if (const auto logger = logging::Logger::instance())
        logger->log(logging::Level::Warning, where, ": the value of \"", key,
                    "\" has no text form and is not written");
}

} // namespace

SettingsChangedBroadcast setSettingsChangedBroadcast(SettingsChangedBroadcast broadcast) noexcept
{
    return g_broadcast.exchange(broadcast);
}

Settings::Settings()
{
    flushRequest.connect(this, &Settings::flush);
}

Settings::Settings(const String& path) : Settings()
{
    m_filePath = path;
    if (!PathExists(path))
        return;
    try {
        Settings::load(path);
    } catch (const Exception&) {
        // Logged when it was raised; a store that cannot start empty would stop the program
        // over a damaged file that the next save replaces anyway.
    }
}

Settings::~Settings() = default;

void Settings::load(const String& path)
{
    ArchiveXml archive(path, Archive::Load);
    serialize(archive);
    m_modified = false;
    m_filePath = path;
}

void Settings::load()
{
    const String path = currentFilePath();
    if (PathExists(path))
        load(path);
}

void Settings::flush()
{
    m_flushQueued = false;
    if (!m_modified)
        return;
    if (const SettingsChangedBroadcast broadcast = g_broadcast.load())
        broadcast();
    try {
        save();
    } catch (const Exception&) {
        // Logged when it was raised; the store stays modified, so the next change queues
        // another flush.
        return;
    } catch (const std::exception& e) {
        if (const auto logger = logging::Logger::instance())
            logger->log(logging::Level::Error, "Settings::flush: ", e.what());
        return;
    }
    flushed.emit();
}

void Settings::save(const String& path)
{
    ArchiveXml archive(path, Archive::Save);
    serialize(archive);
    // Only a replaced file clears the mark: a failed save keeps the changes pending.
    archive.close();
    m_filePath = path;
    m_modified = false;
}

void Settings::save()
{
    save(currentFilePath());
}

void Settings::serialize(Archive& archive)
{
    ArchiveElementScope scope(archive, true);
    if (!archive.beginElement(L"settings"))
        return;
    if (archive.isLoading())
        m_values.clear();
    serializeValues(archive);
}

String Settings::getLastFolder(const String& /*dialogName*/)
{
    throw Exception(translate(L"Settings::getLastFolder not implemented"));
}

void Settings::setLastFolder(const String& /*dialogName*/, const String& /*folder*/)
{
    throw Exception(translate(L"Settings::setLastFolder not implemented"));
}

bool Settings::setValue(const String& key, const Variant& value)
{
    if (value.kind() == VariantKind::Null) {
        const bool present = contains(key);
        remove(key);
        return present;
    }
    Variant& stored = m_values[key];
    if (stored == value)
        return false;
    stored = value;
    markModified();
    return true;
}

Variant Settings::value(const String& key, const Variant& defaultValue)
{
    const auto found = m_values.find(key);
    return found == m_values.end() ? defaultValue : found->second;
}

void Settings::remove(const String& key)
{
    if (m_values.erase(key) != 0)
        markModified();
}

bool Settings::contains(const String& key) const
{
    return m_values.find(key) != m_values.end();
}

String Settings::currentFilePath() const
{
    if (!m_filePath.empty())
        return m_filePath;
    DefaultPath& fallback = defaultPath();
    const std::lock_guard lock(fallback.mutex);
    if (fallback.path.empty())
        fallback.path = JoinPath(AppDataFolder(), DefaultFileName);
    return fallback.path;
}

void Settings::setDefaultFilePath(const String& path)
{
    DefaultPath& fallback = defaultPath();
    const std::lock_guard lock(fallback.mutex);
    fallback.path = path;
}

void Settings::serializeValues(Archive& archive)
{
    if (!archive.isLoading()) {
        // The text of a map fails as a whole when one value has none: each value is tried
        // inside a map of its own, at the depth it will have, and only those with a text go.
        Variant writable{VariantMap{}};
        for (const auto& [key, value] : m_values) {
            Variant probe{VariantMap{}};
            probe.asMap()->emplace(key, value);
            bool ok = false;
            VariantToJsonText(probe, &ok);
            if (ok)
                writable.asMap()->insert(probe.asMap()->extract(key));
            else
                logWarning("Settings::serializeValues", key);
        }
        String text = VariantToJsonText(writable);
        archive.serializeCData(L"kvp", text);
        return;
    }
    String text;
    archive.serializeCData(L"kvp", text);
    bool ok = false;
    VariantMap read = parseVariantMap(text, &ok);
    if (ok)
        m_values.merge(read);
}

void Settings::markModified()
{
    m_modified = true;
    if (m_flushQueued)
        return;
    // Set before the hand-over: a queue that runs the flush at once clears it again.
    m_flushQueued = true;
    try {
        postSignal(flushRequest);
    } catch (...) {
        // Nothing was queued: the next change must hand a flush over again.
        m_flushQueued = false;
        throw;
    }
}

} // namespace kelm
