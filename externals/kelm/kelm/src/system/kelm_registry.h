// Registry keys and values over the designer's own registry store (kelm_registrystore.h):
// the same roots, key paths, value names, type codes and status codes as on Windows.
#pragma once

#include "system/kelm_winapiexception.h"

#include <cstdint>
#include <vector>

namespace kelm {

using RegistryRoot = std::uint32_t;
using RegistryStatus = long;

inline constexpr RegistryRoot HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr RegistryRoot HKEY_CURRENT_USER = 0x80000001u;
inline constexpr RegistryRoot HKEY_LOCAL_MACHINE = 0x80000002u;

inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;

inline constexpr std::uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr std::uint32_t KEY_SET_VALUE = 0x0002;
inline constexpr std::uint32_t KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr std::uint32_t KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr std::uint32_t KEY_READ = 0x20019;
inline constexpr std::uint32_t KEY_WRITE = 0x20006;
inline constexpr std::uint32_t KEY_ALL_ACCESS = 0xF003F;
// The rights of the three root key objects: read and write.
inline constexpr std::uint32_t RootKeyAccess = 0x2001F;

inline constexpr RegistryStatus ERROR_SUCCESS = 0;
inline constexpr RegistryStatus ERROR_FILE_NOT_FOUND = 2;
inline constexpr RegistryStatus ERROR_ACCESS_DENIED = 5;
inline constexpr RegistryStatus ERROR_NO_MORE_ITEMS = 259;
inline constexpr RegistryStatus RPC_S_SERVER_UNAVAILABLE = 1722;
inline constexpr RegistryStatus ERROR_BUSY = 170;
inline constexpr RegistryStatus ERROR_INVALID_DATATYPE = 1804;
// The store file cannot be read as a database.
inline constexpr RegistryStatus ERROR_BADDB = 1009;

// The system's text for a registry status: the store keeps Windows' numbers, which are
// not errno values (5 is "Access is denied.", not an input/output error).
String RegistryStatusText(int code);

class RegistryException : public WinApiException
{
public:
    // The code is the thread's last error (errno), described by the C library.
    explicit RegistryException(const String& context);
    // The code is a registry status: context, "\r\n\r\n" and RegistryStatusText(code).
    RegistryException(const String& context, int code);
    explicit RegistryException(int code);
};

// Slashes become backslashes; leading blanks and separators go; runs of backslashes
// collapse; one trailing backslash goes.
String normaliseRegistryPath(const String& path);
// The sub-path alone when the base is empty, else base, backslash and sub-path, normalised.
String joinRegistryPath(const String& base, const String& sub);

struct RegistryValue
{
    std::uint32_t type = REG_NONE;
    std::vector<std::uint8_t> data;

    // REG_SZ text up to its first NUL; another type gives the default and clears ok, or
    // throws "Incorrect type for conversion" without ok.
    String asString(const String& defaultText = String(), bool* ok = nullptr) const;
    String toString(const String& defaultText = String(), bool* ok = nullptr) const
    {
        return asString(defaultText, ok);
    }

    // REG_SZ: UTF-16LE with a terminating 00 00.
    static RegistryValue fromString(const String& text);
    // REG_DWORD: four bytes, little-endian.
    static RegistryValue fromDword(std::uint32_t value);
};

class RegistryKey
{
public:
    // A root key object: empty path, rights 0x2001F. A non-empty machine name throws
    // "Failed to connect to the registry on machine: %1": there are no remote registries.
    explicit RegistryKey(RegistryRoot root, const String& machine = String());
    // Copy-and-open: the base's root, rights and path, opened anew.
    RegistryKey(const RegistryKey& base);
    // The base opened at its path joined with the sub-path, with the base's rights.
    RegistryKey(const RegistryKey& base, const String& subPath);
    RegistryKey& operator=(const RegistryKey& other);
    ~RegistryKey() = default;

    static RegistryKey subKey(const RegistryKey& base, const String& subPath) { return {base, subPath}; }

    // Opens root\path; throws "Failed to open registry path: %1".
    void open(const String& path, std::uint32_t access);
    // Creates or opens root\(own path joined with path), with missing ancestors; throws
    // "Failed to create registry path: %1".
    void create(const String& path, std::uint32_t access);

    // Whether root\(own path joined with subPath) opens with the rights; never throws.
    bool exists(const String& subPath, std::uint32_t access = KEY_READ) const;

    // Without found: throws "Failed to query value: %1\%2" or, for the unnamed value,
    // "Failed to query value for key %1". With found: clears it and returns an empty value.
    RegistryValue queryValue(const String& name, bool* found = nullptr) const;
    // Throws "Failed to set value: %1\%2".
    void setValue(const String& name, const RegistryValue& value);
    // The REG_SZ value's text; a missing value or another type throws.
    String stringValue(const String& name) const;

    // The name of the sub-key at the index in case-insensitive order; 259 past the end.
    RegistryStatus enumSubKey(std::size_t index, String& name) const;

    RegistryRoot root() const { return m_root; }
    std::uint32_t access() const { return m_access; }
    const String& path() const { return m_path; }
    bool isOpen() const { return m_open; }

private:
    RegistryRoot m_root = HKEY_CURRENT_USER;
    std::uint32_t m_access = RootKeyAccess;
    String m_path;
    bool m_open = false;
};

// The process-wide root key objects, made at static initialisation.
const RegistryKey& registryClassesRoot();
const RegistryKey& registryCurrentUser();
const RegistryKey& registryLocalMachine();

// Sets a REG_SZ value of an existing key below HKEY_CLASSES_ROOT.
void setRegistryString(const String& keyPath, const String& valueName, const String& text);
// Creates keyPath\subKey below HKEY_CLASSES_ROOT (KEY_ALL_ACCESS) and sets its default value.
void setRegistryDefault(const String& keyPath, const String& subKey, const String& text);
// Deletes parent\subKey and all below it; returns the first failing status, never throws.
RegistryStatus deleteRegistryTree(const RegistryKey& parent, const String& subKey);

} // namespace kelm
