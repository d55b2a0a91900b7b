// Registration of embedded font files with the system, so that the designer's own drawing can
// use them: one replaceable registrar for the whole process. The application installs the
// one that offers the bytes to the widget toolkit; the default only keeps a record of what
// is registered and answers how many fonts the bytes hold.
#pragma once

#include "base/kelm_string.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

// Names one registration; 0 is the null handle of a registration that failed.
using FontRegistrationHandle = std::uintptr_t;

struct FontRegistration
{
    // The fonts the system took from the bytes.
    std::uint32_t fontCount = 0;
    FontRegistrationHandle handle = 0;
};

class FontRegistrar
{
public:
    virtual ~FontRegistrar() = default;
    virtual FontRegistration registerFont(std::span<const std::uint8_t> bytes) = 0;
    // Only handles this registrar gave, each once; never the null handle. Must not throw:
    // setups give their handles back while they are destroyed.
    virtual void unregisterFont(FontRegistrationHandle handle) = 0;
    // The face names the system offers for the live registrations, for the lists of installed
    // faces; none when the registrar does not offer the fonts to the system's font lists.
    virtual std::vector<kelm::String> faceNames() const { return {}; }
};

// Answers FreeType's face count and hands out a new handle for bytes that hold a font (the
// null handle otherwise); keeps the live registrations.
class RecordingFontRegistrar final : public FontRegistrar
{
public:
    FontRegistration registerFont(std::span<const std::uint8_t> bytes) override;
    void unregisterFont(FontRegistrationHandle handle) override;

    // Font count of each live registration, by handle.
    std::map<FontRegistrationHandle, std::uint32_t> liveRegistrations() const;
    std::uint64_t registerCalls() const;

private:
    mutable std::mutex m_mutex;
    std::map<FontRegistrationHandle, std::uint32_t> m_live;
    FontRegistrationHandle m_lastHandle = 0;
    std::uint64_t m_registerCalls = 0;
};

// The registrar in use; a RecordingFontRegistrar until another is installed. Setups keep the
// registrar that gave each handle, so a registrar replaced meanwhile still gets its own
// handles back.
std::shared_ptr<FontRegistrar> fontRegistrar();
// Installs the registrar (null: a new default one) and answers the one it replaces.
std::shared_ptr<FontRegistrar> setFontRegistrar(std::shared_ptr<FontRegistrar> registrar);

// The registrations of one setup: at most one per font hash for the setup's life, the null
// handle of a failed one included, so the same bytes are never offered twice.
class EmbeddedFontHandles
{
public:
    EmbeddedFontHandles() = default;
    EmbeddedFontHandles(const EmbeddedFontHandles&) = delete;
    EmbeddedFontHandles& operator=(const EmbeddedFontHandles&) = delete;
    ~EmbeddedFontHandles() { unregisterAll(); }

    // The number of fonts added; 0 when the hash is registered already.
    std::uint32_t registerOnce(const std::string& fontHash, std::span<const std::uint8_t> bytes);
    bool contains(const std::string& fontHash) const { return m_entries.contains(fontHash); }
    // Every registration goes back to the registrar that gave it; the hashes are forgotten.
    void unregisterAll();

private:
    struct Entry
    {
        std::shared_ptr<FontRegistrar> registrar;
        FontRegistrationHandle handle = 0;
    };
    std::map<std::string, Entry> m_entries;
};
