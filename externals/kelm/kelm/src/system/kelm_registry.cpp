#include "system/kelm_registry.h"

#include "system/kelm_registrystore.h"

#include <cerrno>

namespace kelm {

namespace {

String queryFailureText(const String& path, const String& name)
{
    if (name.empty())
        return translate(L"Failed to query value for key %1").arg(path);
    return translate(L"Failed to query value: %1\\%2").arg(path).arg(name);
}

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

RegistryStatus deleteTree(RegistryRoot root, const String& path)
{
    RegistryStore& store = RegistryStore::instance();
    if (const RegistryStatus status = store.openKey(root, path))
        return status;
    // Index 0 every round: each child found is gone before the next one is asked for.
    for (;;) {
        String child;
        if (store.enumKey(root, path, 0, child) != ERROR_SUCCESS)
            break;
        if (const RegistryStatus status = deleteTree(root, joinRegistryPath(path, child)))
            return status;
    }
    return store.deleteKey(root, path);
}

} // namespace

String RegistryStatusText(int code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND: return L"The system cannot find the file specified.";
    case ERROR_ACCESS_DENIED: return L"Access is denied.";
    case 170: return L"The requested resource is in use.";
    case ERROR_NO_MORE_ITEMS: return L"No more data is available.";
    case ERROR_BADDB: return L"The configuration registry database is corrupt.";
    case 1722: return L"The RPC server is unavailable.";
    case ERROR_INVALID_DATATYPE: return L"The specified datatype is invalid.";
    default: return SystemErrorText(code);
    }
}

RegistryException::RegistryException(const String& context) : WinApiException(context, errno) {}

RegistryException::RegistryException(const String& context, int code)
    : WinApiException(context + L"\r\n\r\n" + RegistryStatusText(code), code, Composed{})
{
}

RegistryException::RegistryException(int code) : WinApiException(RegistryStatusText(code), code, Composed{}) {}

String normaliseRegistryPath(const String& path)
{
    String result;
    result.reserve(path.length());
    bool leading = true;
    for (const wchar_t c : path) {
        const wchar_t unit = c == L'/' ? L'\\' : c;
        if (leading && (unit == L' ' || unit == L'\t' || unit == L'\\'))
            continue;
        leading = false;
        if (unit == L'\\' && !result.empty() && result.Last() == L'\\')
            continue;
        result += unit;
    }
    if (!result.empty() && result.Last() == L'\\')
        result.RemoveLast();
    return result;
}

String joinRegistryPath(const String& base, const String& sub)
{
    if (base.empty())
        return sub;
    return normaliseRegistryPath(base + L"\\" + sub);
}

String RegistryValue::asString(const String& defaultText, bool* ok) const
{
    if (type != REG_SZ) {
        if (!ok)
            throw RegistryException(translate(L"Incorrect type for conversion"), ERROR_INVALID_DATATYPE);
        *ok = false;
        return defaultText;
    }
    if (ok)
        *ok = true;
    String text;
    const std::size_t units = data.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        const auto unit = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
        if (unit == 0)
            break;
        if (isHighSurrogate(unit) && i + 1 < units) {
            const auto low = static_cast<char16_t>(data[2 * i + 2] | (data[2 * i + 3] << 8));
            if (isLowSurrogate(low)) {
                text += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        text += (isHighSurrogate(unit) || isLowSurrogate(unit)) ? wchar_t(0xFFFD) : static_cast<wchar_t>(unit);
    }
    return text;
}

RegistryValue RegistryValue::fromString(const String& text)
{
    RegistryValue value;
    value.type = REG_SZ;
    auto put = [&value](std::uint32_t unit) {
        value.data.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        value.data.push_back(static_cast<std::uint8_t>(unit >> 8));
    };
    for (const wchar_t c : text) {
        const auto code = static_cast<std::uint32_t>(c);
        if (code >= 0x10000) {
            put(0xD800 + ((code - 0x10000) >> 10));
            put(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            put(code);
        }
    }
    put(0);
    return value;
}

RegistryValue RegistryValue::fromDword(std::uint32_t number)
{
    RegistryValue value;
    value.type = REG_DWORD;
    for (int shift = 0; shift < 32; shift += 8)
        value.data.push_back(static_cast<std::uint8_t>(number >> shift));
    return value;
}

RegistryKey::RegistryKey(RegistryRoot root, const String& machine) : m_root(root), m_open(true)
{
    if (!machine.empty())
        throw RegistryException(translate(L"Failed to connect to the registry on machine: %1").arg(machine),
                                RPC_S_SERVER_UNAVAILABLE);
}

RegistryKey::RegistryKey(const RegistryKey& base) : m_root(base.m_root), m_access(base.m_access)
{
    open(base.m_path, base.m_access);
}

RegistryKey::RegistryKey(const RegistryKey& base, const String& subPath) : m_root(base.m_root), m_access(base.m_access)
{
    open(joinRegistryPath(base.m_path, subPath), base.m_access);
}

RegistryKey& RegistryKey::operator=(const RegistryKey& other)
{
    if (this == &other)
        return *this;
    // Open on a copy first, so a failure leaves this key as it was.
    RegistryKey opened(other.m_root);
    opened.open(other.m_path, other.m_access);
    m_root = opened.m_root;
    m_access = opened.m_access;
    m_path = opened.m_path;
    m_open = true;
    return *this;
}

void RegistryKey::open(const String& path, std::uint32_t access)
{
    const String normalised = normaliseRegistryPath(path);
    if (const RegistryStatus status = RegistryStore::instance().openKey(m_root, normalised))
        throw RegistryException(translate(L"Failed to open registry path: %1").arg(path), static_cast<int>(status));
    m_access = access;
    m_path = normalised;
    m_open = true;
}

void RegistryKey::create(const String& path, std::uint32_t access)
{
    const String joined = normaliseRegistryPath(joinRegistryPath(m_path, path));
    RegistryStore& store = RegistryStore::instance();
    RegistryStatus status = store.openKey(m_root, joined);
    if (status == ERROR_FILE_NOT_FOUND)
        status = (m_access & KEY_CREATE_SUB_KEY) ? store.createKey(m_root, joined) : ERROR_ACCESS_DENIED;
    if (status != ERROR_SUCCESS)
        throw RegistryException(translate(L"Failed to create registry path: %1").arg(joined), static_cast<int>(status));
    m_access = access;
    m_path = joined;
    m_open = true;
}

bool RegistryKey::exists(const String& subPath, std::uint32_t /*access*/) const
{
    const String path = normaliseRegistryPath(joinRegistryPath(m_path, subPath));
    return RegistryStore::instance().openKey(m_root, path) == ERROR_SUCCESS;
}

RegistryValue RegistryKey::queryValue(const String& name, bool* found) const
{
    RegistryValue value;
    const RegistryStatus status = RegistryStore::instance().queryValue(m_root, m_path, name, value);
    if (found)
        *found = status == ERROR_SUCCESS;
    if (status == ERROR_SUCCESS)
        return value;
    if (!found)
        throw RegistryException(queryFailureText(m_path, name), static_cast<int>(status));
    return {};
}

void RegistryKey::setValue(const String& name, const RegistryValue& value)
{
    const RegistryStatus status = (m_access & KEY_SET_VALUE)
        ? RegistryStore::instance().setValue(m_root, m_path, name, value)
        : ERROR_ACCESS_DENIED;
    if (status != ERROR_SUCCESS)
        throw RegistryException(translate(L"Failed to set value: %1\\%2").arg(m_path).arg(name), static_cast<int>(status));
}

String RegistryKey::stringValue(const String& name) const
{
    return queryValue(name).asString();
}

RegistryStatus RegistryKey::enumSubKey(std::size_t index, String& name) const
{
    return RegistryStore::instance().enumKey(m_root, m_path, index, name);
}

const RegistryKey& registryClassesRoot()
{
    static const RegistryKey key(HKEY_CLASSES_ROOT);
    return key;
}

const RegistryKey& registryCurrentUser()
{
    static const RegistryKey key(HKEY_CURRENT_USER);
    return key;
}

const RegistryKey& registryLocalMachine()
{
    static const RegistryKey key(HKEY_LOCAL_MACHINE);
    return key;
}

namespace {
// Built at static initialisation, in this order; the accessors also serve earlier users.
[[maybe_unused]] const RegistryKey& g_classesRoot = registryClassesRoot();
[[maybe_unused]] const RegistryKey& g_currentUser = registryCurrentUser();
[[maybe_unused]] const RegistryKey& g_localMachine = registryLocalMachine();
} // namespace

void setRegistryString(const String& keyPath, const String& valueName, const String& text)
{
    RegistryKey key(registryClassesRoot().root());
    key.open(keyPath, registryClassesRoot().access());
    key.setValue(valueName, RegistryValue::fromString(text));
}

void setRegistryDefault(const String& keyPath, const String& subKey, const String& text)
{
    const String base = normaliseRegistryPath(keyPath);
    const String sub = normaliseRegistryPath(subKey);
    const String full = sub.empty() ? base : base.empty() ? sub : base + L"\\" + sub;
    RegistryKey key(registryClassesRoot().root());
    key.create(full, KEY_ALL_ACCESS);
    key.setValue(String(), RegistryValue::fromString(text));
}

RegistryStatus deleteRegistryTree(const RegistryKey& parent, const String& subKey)
{
    const String path = normaliseRegistryPath(joinRegistryPath(parent.path(), subKey));
    // A root cannot be deleted; walking it first would empty the whole root before failing.
    if (path.empty())
        return ERROR_ACCESS_DENIED;
    return deleteTree(parent.root(), path);
}

} // namespace kelm
