// The store of installed ECU definitions: the per-user manifest "ecu_installations.xml" that
// lists them, and the one handler per process that keeps it in memory, rereads it whenever its
// content changes (other processes may write it) and finds the installed file for an identity.
//
// Manifest:
//   <installations revision="32 upper-case hex digits of the list's UUID, memory order">
//     <ecu name="..." version="build id" filename="..." origpath="..." check_updates="1|0"/>
//   </installations>
// "origpath" is the installed definition's identity as JSON (with "OriginalPath",
// "InstallPath" and "FileSha1"), or, in the legacy form, the plain source path, or empty.
#pragma once

#include "identity/kelmcom_ecuidentity.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "data/kelm_uuid.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace kelm {
class ArchiveXmlDoc;
}

namespace kelmcom {

// Ordinal order of UTF-16 code units, shorter first on a common prefix, case-sensitive: the
// order the manifest's entries have always been kept and written in.
struct OrdinalLess
{
    bool operator()(const kelm::String& a, const kelm::String& b) const;
};

// One installed definition.
struct EcuInstallation
{
    // A bare name lies in the definitions folder; one with a folder part is used as it is.
    kelm::String filename;
    // Where the definition was installed from.
    kelm::String original_path;
    // Read and written back; read by nothing else.
    bool check_updates = true;
    EcuIdentity identity;
    // The "origpath" attribute exactly as stored.
    std::string origpath_text;
    // Last-write time of the installed file (FILETIME units), 0 when it is missing. Taken when
    // the manifest is read, never stored.
    std::uint64_t file_time = 0;

    // The installed file: empty without a file name, the file name when it has a folder part,
    // else the file name in the definitions folder (the default one when the folder is empty).
    kelm::String installedPath() const;
    kelm::String installedPath(const kelm::String& definitionsFolder) const;
};

struct EcuInstallationList
{
    using Versions = std::map<kelm::String, EcuInstallation, OrdinalLess>;
    using Entries = std::map<kelm::String, Versions, OrdinalLess>;

    EcuInstallationList();

    kelm::Uuid revision;
    // Name -> version key (the identity's build id) -> installation.
    Entries entries;
    // A name without its surrounding white space -> the name as stored, for names that have it.
    std::map<kelm::String, kelm::String, OrdinalLess> aliases;

    // Reads the list from the archive (replacing everything it held) or writes it, by the
    // archive's direction. File times are taken for installed files in the definitions folder
    // given (the default one when empty).
    void serializeManifest(kelm::ArchiveXmlDoc& archive, const kelm::String& definitionsFolder = {});
};

// The folder of the manifest: the application-data override, else the roaming data folder,
// else the default folder, with "KELM" and "v4_00" below; created with its parents.
kelm::String installerDataFolder();
// The common data folder (else the default folder) with "KELM" and "KYN" below; created.
kelm::String definitionsFolder();

class EcuInstallHandler : public kelm::GuardedObject
{
public:
    static constexpr const wchar_t* ManifestName = L"ecu_installations.xml";

    // The process-wide handler on the manifest in installerDataFolder(), created on first use
    // (which reads the manifest). A creation that throws is tried again by the next call.
    static EcuInstallHandler& instance();

    // A handler on the given manifest; installed files with a bare name lie in the given
    // definitions folder, or in definitionsFolder() when it is empty. Reads the manifest.
    explicit EcuInstallHandler(kelm::String manifestPath, kelm::String definitionsFolder = {});
    ~EcuInstallHandler() override;

    EcuInstallHandler(const EcuInstallHandler&) = delete;
    EcuInstallHandler& operator=(const EcuInstallHandler&) = delete;

    // Rereads the manifest when it changed, then looks the identity up; on a hit copies the
    // record into out (when given). A corrupted manifest is moved aside and SetupFailure thrown.
    bool findInstallation(const EcuIdentity& identity, EcuInstallation* out = nullptr);
    // The installed path of the installation found for the identity; empty when none is.
    kelm::String installedDefinitionPath(const EcuIdentity& identity);
    // Whether an installation is found and a file or folder exists at its path.
    bool isDefinitionInstalled(const EcuIdentity& identity);

    // Creates a missing manifest, and reads the manifest again when its SHA-1 changed.
    void reloadIfChanged();

    const kelm::String& manifestPath() const noexcept { return m_manifestPath; }
    // A copy of the list as last read.
    EcuInstallationList list() const;
    // How often the manifest was read into a list (for tests: unchanged bytes read nothing).
    std::uint64_t readCount() const;

private:
    [[noreturn]] void failCorrupted();
    const EcuInstallation* select(const EcuInstallationList::Versions& versions, const EcuIdentity& query) const;

    kelm::String m_manifestPath;
    kelm::String m_definitionsFolder;
    // Lower-case hex SHA-1 of the manifest as last read; empty at first.
    std::string m_digest;
    EcuInstallationList m_list;
    std::uint64_t m_reads = 0;
};

// The same through EcuInstallHandler::instance().
kelm::String installedDefinitionPath(const EcuIdentity& identity);
bool isDefinitionInstalled(const EcuIdentity& identity);

} // namespace kelmcom
