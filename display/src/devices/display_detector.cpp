#include "devices/display_detector.h"

#include "devices/display_driverinfowrappers.h"
#include "media/display_medianfo.h"

#include "system/kelm_fileinfo.h"
#include "system/kelm_path.h"

#include <utility>

namespace Display {

namespace {

DriverInfoPtr makeEthernetDriverInfo(const kelm::EthernetPresenceInfo& presence)
{
    DriverInfoPtr model = DriverInfo::findByName(kelm::String::fromUtf8(presence.modelName()));
    if (!model)
        return nullptr;
    return std::make_shared<const EthernetDriverInfo>(presence, std::move(model));
}

} // namespace

const std::array<kelm::Uuid, 7>& Detector::fallbackInterfaceClasses()
{
    static const std::array<kelm::Uuid, 7> classes = {
        kelm::Uuid("0100fdd7-be5a-4808-91f5-05002bc60f72"),
        kelm::Uuid("219d0508-57a8-4ff5-97a1-bd86587c6c7e"),
        kelm::Uuid("4d36e978-e325-11ce-bfc1-08002be10318"),   // ports
        kelm::Uuid("86e0d1e0-8089-11d0-9ce4-08003e301f73"),   // COM ports
        kelm::Uuid("a5dcbf10-6530-11d2-901f-00c04fb951ed"),   // USB devices
        kelm::Uuid("a6782bce-4376-4de2-8096-70aa9e8fed19"),
        kelm::Uuid("53F5630D-B6BF-11D0-94F2-00A0C91EFB8B"),   // volumes
    };
    return classes;
}

Detector::Detector()
{
    start(kelm::EthernetDiscoveryService::instance());
}

Detector::Detector(std::shared_ptr<kelm::DeviceSource> source, kelm::DeviceNotifier::Scanning scanning,
                   kelm::EthernetDiscoveryService& discovery)
    : m_notifier(std::move(source), scanning)
{
    start(discovery);
}

Detector::~Detector() = default;

void Detector::start(kelm::EthernetDiscoveryService& discovery)
{
    m_notifier.create();
    m_notifier.interfaceArrived.connect(
        this, [this](std::uint16_t vendorId, std::uint16_t productId, const kelm::String&, kelm::Uuid) {
            onUsbDeviceArrived(vendorId, productId);
        });
    m_notifier.interfaceRemoved.connect(
        this, [this](std::uint16_t vendorId, std::uint16_t productId, const kelm::String&, kelm::Uuid) {
            onUsbDeviceRemoved(vendorId, productId);
        });
    m_notifier.volumeArrived.connect(this, [this](const kelm::String& mountPoint) { onVolumeArrived(mountPoint); });
    m_notifier.volumeRemoved.connect(this, [this](const kelm::String& mountPoint) { onVolumeRemoved(mountPoint); });
    if (!m_notifier.registerNotifyAllInterfaces()) {
        // Each refusal is logged by the notifier; the device list's Refresh still works.
        for (const kelm::Uuid& interfaceClass : fallbackInterfaceClasses())
            m_notifier.registerNotifyInterfaceGUID(interfaceClass);
    }
    discovery.presenceAdded.connect(this, [this](const kelm::EthernetPresenceInfo& presence) { onPresenceAdded(presence); });
    discovery.presenceLost.connect(this, [this](const kelm::EthernetPresenceInfo& presence) { onPresenceLost(presence); });
    discovery.presenceChanged.connect(this,
                                      [this](const kelm::EthernetPresenceInfo& presence) { onPresenceChanged(presence); });
    discovery.discoveryMessage.connect(this, [this](const kelm::String& text) { onDiscoveryMessage(text); });
    // Displays the search found before the detector started are in the device list already
    // (it reads the search's list); known here, their departure reaches it too.
    for (const kelm::EthernetPresenceInfo& presence : discovery.presentSnapshot()) {
        if (DriverInfoPtr info = makeEthernetDriverInfo(presence))
            m_ethernetDisplays.try_emplace(presence.serialText(), std::move(info));
    }
}

void Detector::onUsbDeviceArrived(std::uint16_t vendorId, std::uint16_t productId)
{
    if (DriverInfoPtr model = DriverInfo::findByUsbId(vendorId, productId))
        deviceArrived.emit(model);
}

void Detector::onUsbDeviceRemoved(std::uint16_t vendorId, std::uint16_t productId)
{
    if (DriverInfoPtr model = DriverInfo::findByUsbId(vendorId, productId))
        deviceRemoved.emit(model);
}

void Detector::onVolumeArrived(const kelm::String& mountPoint)
{
    const kelm::String marker = kelm::JoinPath(mountPoint, MediaNfoFileName);
    if (!kelm::PathExists(marker))
        return;
    MediaNfo nfo = readMediaNfo(marker);
    if (nfo.name.isEmpty())
        return;
    DriverInfoPtr model = DriverInfo::findByName(nfo.name);
    DriverInfoPtr info = std::make_shared<const MediaDriverInfo>(std::move(nfo), std::move(model));
    deviceArrived.emit(info);
    m_volumes[mountPoint] = std::move(info);
}

void Detector::onVolumeRemoved(const kelm::String& mountPoint)
{
    const auto found = m_volumes.find(mountPoint);
    if (found == m_volumes.end())
        return;
    const DriverInfoPtr info = std::move(found->second);
    m_volumes.erase(found);
    deviceRemoved.emit(info);
}

void Detector::onPresenceAdded(const kelm::EthernetPresenceInfo& presence)
{
    DriverInfoPtr info = makeEthernetDriverInfo(presence);
    if (!info)
        return;
    m_ethernetDisplays[presence.serialText()] = info;
    deviceArrived.emit(info);
}

void Detector::onPresenceChanged(const kelm::EthernetPresenceInfo& presence)
{
    if (!m_ethernetDisplays.contains(presence.serialText()))
        onPresenceAdded(presence);
}

void Detector::onPresenceLost(const kelm::EthernetPresenceInfo& presence)
{
    const auto found = m_ethernetDisplays.find(presence.serialText());
    if (found == m_ethernetDisplays.end())
        return;
    const DriverInfoPtr info = std::move(found->second);
    m_ethernetDisplays.erase(found);
    deviceRemoved.emit(info);
}

void Detector::onDiscoveryMessage(const kelm::String& text)
{
    message.emit(text);
}

} // namespace Display
