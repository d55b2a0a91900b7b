#include "gui/app/kelm_gui_wx_versionrecord.h"

#include "base/kelm_stringarg.h"
#include "system/kelm_registry.h"

#include <exception>
#include <optional>

namespace kelm::gui::wx {

namespace {

constexpr std::uint32_t VersionKeyAccess = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;
const wchar_t* const CurrentValueName = L"current";

// The key, created when missing; nothing when it cannot be opened.
std::optional<RegistryKey> openVersionKey(const String& vendor, const String& application)
{
    const String path = versionRecordKeyPath(vendor, application);
    if (path.empty())
        return std::nullopt;
    try {
        RegistryKey key(HKEY_CURRENT_USER);
        key.create(path, VersionKeyAccess);
        return key;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

String versionText(const FileVersionInfo::Version& version)
{
    return String(L"%0.%1.%2.%3").arg(version.major).arg(version.minor).arg(version.patch).arg(version.build);
}

String versionRecordKeyPath(const String& vendor, const String& application)
{
    if (vendor.empty() || application.empty())
        return {};
    return String(L"Software\\") + vendor + L"\\" + application + L"\\version";
}

String readVersionRecord(const String& vendor, const String& application)
{
    const std::optional<RegistryKey> key = openVersionKey(vendor, application);
    if (!key)
        return {};
    try {
        bool found = false;
        const RegistryValue value = key->queryValue(CurrentValueName, &found);
        if (!found)
            return {};
        bool isText = false;
        String text = value.asString(String(), &isText);
        return isText ? text : String();
    } catch (const std::exception&) {
        return {};
    }
}

bool writeVersionRecord(const String& vendor, const String& application, const String& current,
                        const String& previous)
{
    if (current.empty() || current == previous)
        return false;
    std::optional<RegistryKey> key = openVersionKey(vendor, application);
    if (!key)
        return false;
    try {
        key->setValue(CurrentValueName, RegistryValue::fromString(current));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace kelm::gui::wx
