// The registry store: one SQLite file, $XDG_CONFIG_HOME/KELM/registry.db, holding keys
// (root, path) and values (key, name, Windows type code, bytes). Paths and names compare
// case-insensitively with ASCII folding (COLLATE NOCASE). Every operation answers with a
// Windows status code and never throws; a store that cannot be read answers ERROR_BADDB
// and its file is left alone.
#pragma once

#include "system/kelm_registry.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kelm {

namespace SQLite {
class Db;
}

class RegistryStore
{
public:
    // The process-wide store, opened on first use.
    static RegistryStore& instance();

    // Test seam: closes the process-wide store; the next use opens the given file (UTF-8),
    // or the default file when none is given, read-only when asked.
    static void reset(const std::optional<std::string>& fileName = std::nullopt, bool readOnly = false);

    // The default file; its folder is created with mode 0700.
    static std::string defaultFileName();

    // Paths are normalised by the caller.
    RegistryStatus openKey(RegistryRoot root, const String& path);
    // Creates the key and its missing ancestors.
    RegistryStatus createKey(RegistryRoot root, const String& path);
    // A key with sub-keys is refused with ERROR_ACCESS_DENIED.
    RegistryStatus deleteKey(RegistryRoot root, const String& path);
    RegistryStatus enumKey(RegistryRoot root, const String& path, std::size_t index, String& name);
    RegistryStatus queryValue(RegistryRoot root, const String& path, const String& name, RegistryValue& value);
    RegistryStatus setValue(RegistryRoot root, const String& path, const String& name, const RegistryValue& value);

    RegistryStore(std::string fileName, bool readOnly);
    ~RegistryStore();
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

private:
    RegistryStatus ensureOpen();
    template <typename F> RegistryStatus guarded(F&& body);
    std::optional<std::int64_t> keyId(RegistryRoot root, const std::string& path);
    bool hasSubKeys(RegistryRoot root, const std::string& path);
    std::int64_t insertKey(RegistryRoot root, const std::string& path);

    std::mutex m_mutex;
    std::string m_fileName;
    bool m_readOnly = false;
    std::shared_ptr<SQLite::Db> m_db;
};

} // namespace kelm
