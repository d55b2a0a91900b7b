#include "fonts/setup_fontregistrar.h"

#include "fonts/setup_fontfaces.h"

#include <utility>

namespace {

std::mutex& registrarMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<FontRegistrar>& installedRegistrar()
{
    static std::shared_ptr<FontRegistrar> registrar = std::make_shared<RecordingFontRegistrar>();
    return registrar;
}

} // namespace

FontRegistration RecordingFontRegistrar::registerFont(std::span<const std::uint8_t> bytes)
{
    const std::uint32_t count = freeTypeFaceCount(bytes);
    const std::lock_guard lock(m_mutex);
    ++m_registerCalls;
    if (count == 0)
        return {};
    const FontRegistrationHandle handle = ++m_lastHandle;
    m_live.emplace(handle, count);
    return {count, handle};
}

void RecordingFontRegistrar::unregisterFont(FontRegistrationHandle handle)
{
    const std::lock_guard lock(m_mutex);
    m_live.erase(handle);
}

std::map<FontRegistrationHandle, std::uint32_t> RecordingFontRegistrar::liveRegistrations() const
{
    const std::lock_guard lock(m_mutex);
    return m_live;
}

std::uint64_t RecordingFontRegistrar::registerCalls() const
{
    const std::lock_guard lock(m_mutex);
    return m_registerCalls;
}

std::shared_ptr<FontRegistrar> fontRegistrar()
{
    const std::lock_guard lock(registrarMutex());
    return installedRegistrar();
}

std::shared_ptr<FontRegistrar> setFontRegistrar(std::shared_ptr<FontRegistrar> registrar)
{
    if (!registrar)
        registrar = std::make_shared<RecordingFontRegistrar>();
    const std::lock_guard lock(registrarMutex());
    return std::exchange(installedRegistrar(), std::move(registrar));
}

std::uint32_t EmbeddedFontHandles::registerOnce(const std::string& fontHash, std::span<const std::uint8_t> bytes)
{
    if (m_entries.contains(fontHash))
        return 0;
    std::shared_ptr<FontRegistrar> registrar = fontRegistrar();
    const FontRegistration registration = registrar->registerFont(bytes);
    m_entries.emplace(fontHash, Entry{std::move(registrar), registration.handle});
    return registration.fontCount;
}

void EmbeddedFontHandles::unregisterAll()
{
    for (auto& [hash, entry] : std::exchange(m_entries, {})) {
        // A failed registration left nothing to remove.
        if (entry.handle != 0)
            entry.registrar->unregisterFont(entry.handle);
    }
}
