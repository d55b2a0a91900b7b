#include "store/kelmcom_ecuinstallation.h"

#include "base/kelmcom_failures.h"
#include "base/kelmcom_globallock.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "codec/kelm_filehash.h"
#include "data/kelm_archive.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_fileops.h"
#include "system/kelm_path.h"
#include "text/kelm_hex.h"
#include "xml/kelm_archivexmldoc.h"

#include <algorithm>
#include <cwctype>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace kelmcom {

namespace {

constexpr int RoamingDataFolder = 1;
constexpr int CommonDataFolder = 3;

// The attribute names of the manifest, in the order they are written.
constexpr const wchar_t* RootElement = L"installations";
constexpr const wchar_t* RevisionAttribute = L"revision";
constexpr const wchar_t* EntryElement = L"ecu";
constexpr const wchar_t* NameAttribute = L"name";
constexpr const wchar_t* VersionAttribute = L"version";
constexpr const wchar_t* FileNameAttribute = L"filename";
constexpr const wchar_t* OrigPathAttribute = L"origpath";
constexpr const wchar_t* CheckUpdatesAttribute = L"check_updates";

std::wstring_view unitsOf(const kelm::String& text)
{
    return std::wstring_view(text.wc_str(), text.length());
}

// A code point's place in UTF-16 code-unit order: everything from U+10000 is written with a
// surrogate (0xD800-0xDBFF) and so sorts below U+E000-U+FFFF.
std::uint32_t utf16Rank(wchar_t unit)
{
    const auto c = static_cast<std::uint32_t>(unit);
    return c >= 0xE000 && c <= 0xFFFF ? c + 0x200000 : c;
}

bool readUtf8Attribute(kelm::Archive& archive, const wchar_t* name, std::string& value)
{
    kelm::ArchiveAttributeScope scope(archive);
    if (!archive.beginAttribute(name))
        return false;
    archive.readUtf8(value);
    return true;
}

void writeUtf8Attribute(kelm::Archive& archive, const wchar_t* name, const std::string& value)
{
    kelm::ArchiveAttributeScope scope(archive);
    archive.beginAttribute(name);
    archive.writeUtf8(value);
}

kelm::String trimmedName(const kelm::String& name)
{
    const std::wstring_view units = unitsOf(name);
    std::size_t begin = 0;
    std::size_t end = units.size();
    while (begin < end && std::iswspace(static_cast<wint_t>(units[begin])))
        ++begin;
    while (end > begin && std::iswspace(static_cast<wint_t>(units[end - 1])))
        --end;
    return kelm::String(units.data() + begin, end - begin);
}

void readEntry(kelm::Archive& archive, EcuInstallationList& list, const kelm::String& folder)
{
    // Every element starts from an empty name and version: a missing attribute must not take
    // the previous element's.
    kelm::String name;
    kelm::String version;
    EcuInstallation installation;
    archive.serializeAttribute(NameAttribute, name);
    archive.serializeAttribute(VersionAttribute, version);
    archive.serializeAttribute(FileNameAttribute, installation.filename);
    readUtf8Attribute(archive, OrigPathAttribute, installation.origpath_text);
    archive.serializeAttribute(CheckUpdatesAttribute, installation.check_updates);

    const std::string& origpath = installation.origpath_text;
    if (!origpath.empty() && origpath.front() == '{') {
        installation.identity.parse(origpath);   // a text that does not parse is no error
        installation.original_path = kelm::String::fromUtf8(installation.identity.text("OriginalPath"));
    } else {
        installation.identity = EcuIdentity::fromNameAndVersion(name, version);
        if (!origpath.empty()) {
            installation.original_path = kelm::String::fromUtf8(origpath);
            installation.identity.setMember("OriginalPath", origpath);
        }
    }
    const kelm::String path = installation.installedPath(folder);
    installation.file_time = path.empty() ? 0 : kelm::FileModifiedTime(path);

    if (const kelm::String trimmed = trimmedName(name); trimmed != name)
        list.aliases[trimmed] = name;
    list.entries[name][version] = std::move(installation);
}

void readList(kelm::ArchiveXmlDoc& archive, EcuInstallationList& list, const kelm::String& folder)
{
    // The list read is the manifest's alone: a new revision unless it has one, no entry kept.
    list = EcuInstallationList();
    // Values are taken as stored: names may begin or end with blanks (the aliases exist for
    // them), and the identity texts must not change on their way through the file.
    archive.document()->setPreserveBlanks(true);
    kelm::ArchiveElementScope root(archive, true);
    if (!archive.beginElement(RootElement))
        return;
    std::string revision;
    if (readUtf8Attribute(archive, RevisionAttribute, revision) && !revision.empty())
        list.revision = kelm::Uuid::fromPacked(revision);
    kelm::ArchiveChildElementCursor cursor(EntryElement, archive);
    while (cursor.nextChildElement())
        readEntry(archive, list, folder);
}

void writeList(kelm::ArchiveXmlDoc& archive, EcuInstallationList& list)
{
    kelm::ArchiveElementScope root(archive, true);
    archive.beginElement(RootElement);
    writeUtf8Attribute(archive, RevisionAttribute, list.revision.toPacked());
    for (auto& [name, versions] : list.entries) {
        for (auto& [version, installation] : versions) {
            kelm::ArchiveElementScope entry(archive, true);
            archive.beginElement(EntryElement);
            kelm::String nameText = name;
            kelm::String versionText = version;
            archive.serializeAttribute(NameAttribute, nameText);
            archive.serializeAttribute(VersionAttribute, versionText);
            archive.serializeAttribute(FileNameAttribute, installation.filename);
            writeUtf8Attribute(archive, OrigPathAttribute, installation.origpath_text);
            archive.serializeAttribute(CheckUpdatesAttribute, installation.check_updates);
        }
    }
}

// Not a function-local static of the handler: a creation that throws must be tried again.
std::unique_ptr<EcuInstallHandler>& instanceHolder()
{
    static std::unique_ptr<EcuInstallHandler> holder;
    return holder;
}

} // namespace

bool OrdinalLess::operator()(const kelm::String& a, const kelm::String& b) const
{
    const std::wstring_view left = unitsOf(a);
    const std::wstring_view right = unitsOf(b);
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(),
                                        [](wchar_t x, wchar_t y) { return utf16Rank(x) < utf16Rank(y); });
}

kelm::String EcuInstallation::installedPath() const
{
    return installedPath({});
}

kelm::String EcuInstallation::installedPath(const kelm::String& definitionsFolderPath) const
{
    if (filename.empty())
        return {};
    if (!kelm::ParentFolder(filename).empty())
        return filename;
    return kelm::JoinPath(definitionsFolderPath.empty() ? definitionsFolder() : definitionsFolderPath, filename);
}

EcuInstallationList::EcuInstallationList() : revision(kelm::Uuid::Create)
{
}

void EcuInstallationList::serializeManifest(kelm::ArchiveXmlDoc& archive, const kelm::String& definitionsFolderPath)
{
    if (archive.isLoading())
        readList(archive, *this, definitionsFolderPath);
    else
        writeList(archive, *this);
}

kelm::String installerDataFolder()
{
    kelm::String base = kelm::AppDataFolderOverride();
    if (base.empty())
        base = kelm::KnownFolderPath(RoamingDataFolder);
    if (!base.empty())
        kelm::CreateDirectories(base);
    else
        base = kelm::DefaultFolder();
    const kelm::String folder = kelm::JoinPath(kelm::JoinPath(base, L"KELM"), L"v4_00");
    kelm::CreateDirectories(folder);
    return folder;
}

kelm::String definitionsFolder()
{
    kelm::String base = kelm::KnownFolderPath(CommonDataFolder);
    if (base.empty())
        base = kelm::DefaultFolder();
    const kelm::String folder = kelm::JoinPath(kelm::JoinPath(base, L"KELM"), L"KYN");
    kelm::CreateDirectories(folder);
    return folder;
}

EcuInstallHandler& EcuInstallHandler::instance()
{
    // The library's one lock, which the first reading takes too: a second lock here would be
    // taken in the other order by a caller already holding the library's lock.
    RecursiveGlobalLock::Scope lock;
    std::unique_ptr<EcuInstallHandler>& holder = instanceHolder();
    if (!holder)
        holder = std::make_unique<EcuInstallHandler>(kelm::JoinPath(installerDataFolder(), ManifestName));
    return *holder;
}

EcuInstallHandler::EcuInstallHandler(kelm::String manifestPath, kelm::String definitionsFolderPath)
    : m_manifestPath(std::move(manifestPath)), m_definitionsFolder(std::move(definitionsFolderPath))
{
    reloadIfChanged();
}

EcuInstallHandler::~EcuInstallHandler() = default;

void EcuInstallHandler::reloadIfChanged()
{
    RecursiveGlobalLock::Scope lock;
    try {
        std::string digest;
        if (!kelm::PathExists(m_manifestPath)) {
            kelm::ArchiveXmlDoc created(m_manifestPath, kelm::Archive::Save);
            created.close();
        } else {
            const kelm::Sha1::Digest sha1 = kelm::FileHash<kelm::Sha1>(m_manifestPath);
            digest = kelm::BytesToHexString(sha1.data(), sha1.size());
        }
        if (!digest.empty() && digest == m_digest)
            return;
        m_digest = digest;
        kelm::ArchiveXmlDoc archive(m_manifestPath, kelm::Archive::Load);
        EcuInstallationList fresh;
        fresh.serializeManifest(archive, m_definitionsFolder);
        m_list = std::move(fresh);
        ++m_reads;
    } catch (const kelm::Exception&) {
        failCorrupted();
    }
}

void EcuInstallHandler::failCorrupted()
{
    const kelm::String corrupted = m_manifestPath + L".corrupted";
    // The text names only the new place of the file.
    const kelm::String detail = kelm::translate(L"ECU installation manifest file appears to be corrupted.\n"
                                                L"The file has been moved to:\n\"%1\".\n\n"
                                                L"This will clear your ECU installation list.")
                                    .arg(corrupted);
    kelm::FileMove(m_manifestPath, corrupted, true);
    throw SetupFailure(kelm::translate(L"Corrupted ECU Installation Manifest"), detail);
}

const EcuInstallation* EcuInstallHandler::select(const EcuInstallationList::Versions& versions,
                                                 const EcuIdentity& query) const
{
    const kelm::String installPath = kelm::String::fromUtf8(query.text("InstallPath"));
    std::vector<const EcuInstallation*> candidates;
    for (const auto& [version, installation] : versions) {
        if (!installPath.empty()) {
            const kelm::String path = installation.installedPath(m_definitionsFolder);
            if (!path.empty() && kelm::SameFile(path, installPath))
                return &installation;
        }
        if (installation.identity.matches(query))
            candidates.push_back(&installation);
    }
    if (candidates.empty())
        return nullptr;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const EcuInstallation* a, const EcuInstallation* b) { return a->file_time > b->file_time; });
    if (const std::string* epk = query.findText("EPK")) {
        for (const EcuInstallation* candidate : candidates)
            if (const std::string* own = candidate->identity.findText("EPK"); own != nullptr && *own == *epk)
                return candidate;
    }
    return candidates.front();
}

bool EcuInstallHandler::findInstallation(const EcuIdentity& identity, EcuInstallation* out)
{
    reloadIfChanged();
    RecursiveGlobalLock::Scope lock;
    const EcuInstallationList::Entries& entries = m_list.entries;
    const kelm::String name = kelm::String::fromUtf8(identity.text("Name"));
    const EcuInstallation* selected = nullptr;
    if (!name.empty()) {
        auto found = entries.find(name);
        if (found == entries.end()) {
            if (const auto alias = m_list.aliases.find(name); alias != m_list.aliases.end())
                found = entries.find(alias->second);
        }
        if (found != entries.end())
            selected = select(found->second, identity);
    }
    for (auto entry = entries.begin(); selected == nullptr && entry != entries.end(); ++entry)
        selected = select(entry->second, identity);
    if (selected == nullptr)
        return false;
    if (out != nullptr)
        *out = *selected;
    return true;
}

kelm::String EcuInstallHandler::installedDefinitionPath(const EcuIdentity& identity)
{
    EcuInstallation found;
    if (!findInstallation(identity, &found))
        return {};
    return found.installedPath(m_definitionsFolder);
}

bool EcuInstallHandler::isDefinitionInstalled(const EcuIdentity& identity)
{
    const kelm::String path = installedDefinitionPath(identity);
    return !path.empty() && kelm::PathExists(path);
}

EcuInstallationList EcuInstallHandler::list() const
{
    RecursiveGlobalLock::Scope lock;
    return m_list;
}

std::uint64_t EcuInstallHandler::readCount() const
{
    RecursiveGlobalLock::Scope lock;
    return m_reads;
}

kelm::String installedDefinitionPath(const EcuIdentity& identity)
{
    return EcuInstallHandler::instance().installedDefinitionPath(identity);
}

bool isDefinitionInstalled(const EcuIdentity& identity)
{
    return EcuInstallHandler::instance().isDefinitionInstalled(identity);
}

} // namespace kelmcom
