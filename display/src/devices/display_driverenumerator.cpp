/*
 * Builds one enumeration result by asking USB, removable drives and Ethernet discovery in turn,
 * each appending factories for the models it recognises. A failed USB listing adds a message and
 * leaves the other two sources to run. In help generation mode a single simulated display is
 * returned before any source is asked. The enumerator in use is a process-wide shared object
 * behind a mutex, created on demand when none is installed.
 */
#include "devices/display_driverenumerator.h"

#include "devices/display_driverfactories.h"
#include "devices/display_helpgeneration.h"
#include "media/display_medianfo.h"

#include "discovery/display_ethernetdiscoveryservice.h"
#include "ports/display_libusbport.h"

#include "base/kelm_logging.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_path.h"

#include <algorithm>
#include <string_view>
#include <mutex>
#include <utility>

namespace Display {

namespace {

// True only for paths strictly below the folder. For "/media", "/media/usb" passes because the
// character at position 6 is a slash, "/mediadisk" fails on that character, and "/media" itself
// fails the length test.
bool isUnder(std::string_view path, std::string_view folder)
{
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

std::vector<kelm::String> systemMediaRoots()
{
    // The mount table is read anew on each call, so drives mounted since the last enumeration are
    // seen.
    return removableMediaRoots(kelm::parseMountTable(kelm::readSystemMountTable()),
                               [](const std::string& device) { return kelm::isRemovableBlockDevice(device); });
}

} // namespace

DriverEnumerator::~DriverEnumerator() = default;

namespace {

std::mutex& enumeratorMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const DriverEnumerator>& installedEnumerator()
{
    static std::shared_ptr<const DriverEnumerator> enumerator;
    return enumerator;
}

} // namespace

// Installing null is allowed: the next driverEnumerator() call then creates the default one.
void setDriverEnumerator(std::shared_ptr<const DriverEnumerator> enumerator)
{
    const std::lock_guard lock(enumeratorMutex());
    installedEnumerator() = std::move(enumerator);
}

// Returns a shared owner, not a reference, so a caller can go on using its enumerator after the
// lock is released and another is installed. The lock also keeps two first callers from each
// creating a default.
std::shared_ptr<const DriverEnumerator> driverEnumerator()
{
    const std::lock_guard lock(enumeratorMutex());
    if (!installedEnumerator())
        installedEnumerator() = std::make_shared<DefaultDriverEnumerator>();
    return installedEnumerator();
}

DefaultDriverEnumerator::DefaultDriverEnumerator() : m_usb(&kelm::systemLibUsbBackend()) {}

DriverEnumerator::Result DefaultDriverEnumerator::enumerate() const
{
    // The list is created up front, so the result holds a non-null, possibly empty, list even when
    // every source finds nothing.
    Result result{std::make_shared<std::vector<DriverFactoryPtr>>(), {}};
    if (helpGenerationMode()) {
        result.factories->push_back(std::make_shared<FakeDriverFactory>(fakeDisplayModel()));
        return result;
    }
    addUsbFactories(result);
    enumerateMediaDrives(result);
    addEthernetFactories(result);
    return result;
}

void DefaultDriverEnumerator::addUsbFactories(Result& result) const
{
    try {
        for (kelm::LibUsbDeviceRecord& record : kelm::LibUsbPort::enumerate(*m_usb)) {
            // The ids are read for the lookup before the record is moved into the factory. Devices
            // whose ids match no known model are skipped without a message. The factory is also
            // given the backend, which must therefore outlive it.
            if (DriverInfoPtr model = DriverInfo::findByUsbId(record.vendorId, record.productId))
                result.factories->push_back(std::make_shared<DriverFactoryLibUsb>(std::move(record), model, *m_usb));
        }
    } catch (const kelm::LibUsbEnumException& e) {
        result.messages.push_back(e.message());
        if (const auto logger = kelm::logging::Logger::instance())
            logger->log(kelm::logging::Level::Error, "Libusb devices could not be enumerated: ", e.message());
    }
}

void DefaultDriverEnumerator::enumerateMediaDrives(Result& result) const
{
    // An installed but empty list of roots means that no drive is looked at; only an unset one
    // falls back to the mount table.
    for (const kelm::String& root : m_mediaRoots ? *m_mediaRoots : systemMediaRoots()) {
        const kelm::String marker = kelm::JoinPath(root, MediaNfoFileName);
        // A drive without a marker, or one that is a folder or unreadable, reads as the empty
        // record: the open is the test, with no look before it.
        MediaNfo nfo = readMediaNfo(marker);
        if (nfo.name.isEmpty())
            continue;
        if (DriverInfoPtr model = DriverInfo::findByName(nfo.name)) {
            // The name has to be looked up before this line, which moves the marker record into
            // the factory.
            result.factories->push_back(std::make_shared<DriverFactoryMedia>(std::move(nfo), root, model));
        } else if (const auto logger = kelm::logging::Logger::instance()) {
            logger->log(kelm::logging::Level::Warning, "Did not find driver for display info file: ", marker);
        }
    }
}

void DefaultDriverEnumerator::addEthernetFactories(Result& result) const
{
    // An installed presence source replaces the discovery service entirely; otherwise the displays
    // known to the service at this moment are taken.
    const std::vector<kelm::EthernetPresenceInfo> presences =
        m_presences ? m_presences() : kelm::EthernetDiscoveryService::instance().presentSnapshot();
    for (const kelm::EthernetPresenceInfo& presence : presences) {
        if (DriverInfoPtr model = DriverInfo::findByName(kelm::String::fromUtf8(presence.modelName())))
            result.factories->push_back(std::make_shared<DriverFactoryEthernet>(presence, model));
    }
}

std::vector<kelm::String> removableMediaRoots(const std::vector<kelm::MountEntry>& table,
                                              const kelm::RemovableDeviceQuery& isRemovable)
{
    std::vector<kelm::String> roots;
    for (const kelm::MountEntry& entry : table) {
        const bool removable = kelm::mountDriveType(entry, isRemovable) == kelm::DriveType::Removable ||
                               isUnder(entry.mountPoint, "/media") || isUnder(entry.mountPoint, "/run/media");
        if (!removable)
            continue;
        kelm::String root = kelm::String::fromUtf8(entry.mountPoint);
        // A mount point listed twice is kept at its first place, so one drive does not yield two
        // factories.
        if (std::find(roots.begin(), roots.end(), root) == roots.end())
            roots.push_back(std::move(root));
    }
    return roots;
}

} // namespace Display
