// The installation record: two random UUIDs kept under the current user's registry, each
// with its 20-character Z85 text, an optional tag and metrics address, and the count of runs.
// Filled once at start-up; the values are created on the first run.
//
// Registry layout (HKEY_CURRENT_USER):
//   Software\KELM\ScreenMill                      "uuid" REG_SZ, "MetricsURL" REG_SZ (read only)
//   Software\KELM\ScreenMill\InstallIdentifier    "uuid" REG_SZ, "tag" REG_SZ (read only),
//                                                 "run" REG_DWORD
#pragma once

#include "base/kelm_string.h"
#include "data/kelm_uuid.h"
#include "system/kelm_registry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kelm {
class Settings;
}

namespace app {

inline constexpr const wchar_t* InstallIdentifierKeyName = L"InstallIdentifier";
// Read, create sub-keys, set values.
inline constexpr std::uint32_t InstallationKeyAccess = kelm::KEY_READ | kelm::KEY_CREATE_SUB_KEY | kelm::KEY_SET_VALUE;

struct InstallationIdentifier
{
    bool filled = false;
    kelm::Uuid applicationUuid;
    kelm::String applicationUuidText;
    kelm::Uuid installationUuid;
    kelm::String installationUuidText;
    kelm::String tag;
    std::string metricsUrl;   // UTF-8
    std::int32_t runCount = 0;
    // Why the filling ended early; empty when it ran through. The record is filled before
    // the log of the run exists, so start-up logs this afterwards.
    kelm::String problem;
};

// "Software\KELM\ScreenMill" from the company and product sub-folder words.
kelm::String applicationKeyPath();

// Z85 (ZeroMQ RFC 32) of the bytes, whose count must be a multiple of 4: each group of four
// read as a big-endian number and written as five characters, most significant first.
std::string z85Encode(const std::uint8_t* bytes, std::size_t count);
// The 20 characters of the 16 bytes in memory order.
kelm::String uuidText(const kelm::Uuid& uuid);

// "MetricsURL" of the key as UTF-8 into url: true when present; false and url untouched
// when not. A value of another type throws "Incorrect type for conversion".
bool readMetricsUrl(const kelm::RegistryKey& key, std::string& url);
// The UUID of the value name; a missing or unqueryable value gets a new UUID written as
// REG_SZ (with its NUL). A value of another type throws "Incorrect type for conversion", a
// text that is no UUID kelm::Exception "Could not create UUID".
kelm::Uuid installationUuid(kelm::RegistryKey& key, const kelm::String& name);
// "run" plus one, written back as REG_DWORD and returned; a missing value counts as 0,
// another type throws "Incorrect type for conversion".
std::int32_t incrementRunCount(kelm::RegistryKey& key);
// A settings store on "theme.xml" in the per-user data folder (created).
std::unique_ptr<kelm::Settings> themeSettings();

// Fills the record from the keys under root in the designed order: the record is marked
// filled first, and an exception of any step ends the filling there (its text kept in
// problem), keeping the fields filled so far.
void fillInstallationIdentifier(InstallationIdentifier& record, const kelm::RegistryKey& root);

// The process-wide record, filled from HKEY_CURRENT_USER on the first call.
const InstallationIdentifier& installationIdentifier();

} // namespace app
