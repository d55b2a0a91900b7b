#include "app_installationrecord.h"

#include "app_constants.h"

#include "base/kelm_exception.h"
#include "system/kelm_path.h"
#include "xml/kelm_settingsstore.h"

#include <array>
#include <exception>

namespace app {

namespace {

constexpr const wchar_t* UuidValueName = L"uuid";
constexpr const wchar_t* TagValueName = L"tag";
constexpr const wchar_t* MetricsUrlValueName = L"MetricsURL";
constexpr const wchar_t* RunValueName = L"run";
constexpr const wchar_t* ThemeFileName = L"theme.xml";

constexpr std::array<char, 85> Z85Alphabet = {
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l',
    'm', 'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H',
    'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', '.', '-', ':', '+',
    '=', '^', '!', '/', '*', '?', '&', '<', '>', '(', ')', '[', ']', '{', '}', '@', '%', '$', '#',
};

[[noreturn]] void incorrectType()
{
    throw kelm::RegistryException(kelm::translate(L"Incorrect type for conversion"), kelm::ERROR_INVALID_DATATYPE);
}

} // namespace

kelm::String applicationKeyPath()
{
    return kelm::String(L"Software\\") + CompanySubFolder + L"\\" + ProductSubFolder;
}

std::string z85Encode(const std::uint8_t* bytes, std::size_t count)
{
    std::string text;
    text.reserve(count / 4 * 5);
    for (std::size_t i = 0; i + 4 <= count; i += 4) {
        std::uint32_t value = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                              (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
        std::array<char, 5> group{};
        for (int digit = 4; digit >= 0; --digit) {
            group[static_cast<std::size_t>(digit)] = Z85Alphabet[value % 85];
            value /= 85;
        }
        text.append(group.data(), group.size());
    }
    return text;
}

kelm::String uuidText(const kelm::Uuid& uuid)
{
    return kelm::String::fromUtf8(z85Encode(uuid.data(), kelm::Uuid::Size));
}

bool readMetricsUrl(const kelm::RegistryKey& key, std::string& url)
{
    bool found = false;
    const kelm::RegistryValue value = key.queryValue(MetricsUrlValueName, &found);
    if (!found)
        return false;
    url = value.asString().toUtf8();
    return true;
}

kelm::Uuid installationUuid(kelm::RegistryKey& key, const kelm::String& name)
{
    bool found = false;
    const kelm::RegistryValue value = key.queryValue(name, &found);
    if (!found) {
        const kelm::Uuid fresh(kelm::Uuid::Create);
        key.setValue(name, kelm::RegistryValue::fromString(fresh.toString()));
        return fresh;
    }
    const std::string text = value.asString().toAnsi();
    return kelm::Uuid(text.c_str());
}

std::int32_t incrementRunCount(kelm::RegistryKey& key)
{
    bool found = false;
    const kelm::RegistryValue value = key.queryValue(RunValueName, &found);
    std::uint32_t count = 0;
    if (found) {
        if (value.type != kelm::REG_DWORD || value.data.size() < 4)
            incorrectType();
        count = std::uint32_t{value.data[0]} | (std::uint32_t{value.data[1]} << 8) |
                (std::uint32_t{value.data[2]} << 16) | (std::uint32_t{value.data[3]} << 24);
    }
    ++count;
    key.setValue(RunValueName, kelm::RegistryValue::fromDword(count));
    return static_cast<std::int32_t>(count);
}

std::unique_ptr<kelm::Settings> themeSettings()
{
    return std::make_unique<kelm::Settings>(kelm::JoinPath(kelm::AppDataFolder(), ThemeFileName));
}

void fillInstallationIdentifier(InstallationIdentifier& record, const kelm::RegistryKey& root)
{
    record.filled = true;
    try {
        kelm::RegistryKey application(root);
        application.create(applicationKeyPath(), InstallationKeyAccess);
        kelm::RegistryKey installation(root);
        installation.create(kelm::joinRegistryPath(applicationKeyPath(), InstallIdentifierKeyName),
                            InstallationKeyAccess);

        record.applicationUuid = installationUuid(application, UuidValueName);
        record.applicationUuidText = uuidText(record.applicationUuid);
        record.installationUuid = installationUuid(installation, UuidValueName);
        record.installationUuidText = uuidText(record.installationUuid);

        bool found = false;
        const kelm::RegistryValue tag = installation.queryValue(TagValueName, &found);
        if (found)
            record.tag = tag.asString();
        readMetricsUrl(application, record.metricsUrl);
        record.runCount = incrementRunCount(installation);
    } catch (const kelm::Exception& e) {
        // What was read stays.
        record.problem = e.message();
    } catch (const std::exception& e) {
        record.problem = kelm::String::fromUtf8(e.what());
    }
}

const InstallationIdentifier& installationIdentifier()
{
    static InstallationIdentifier record;
    if (!record.filled)
        fillInstallationIdentifier(record, kelm::registryCurrentUser());
    return record;
}

} // namespace app
