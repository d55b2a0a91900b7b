// Noticing displays as they come and go, so the device list can enumerate again at once: USB
// arrivals and removals of a known model, mounted drives whose root holds a display's marker
// (and their unmounting), and Ethernet displays appearing in or leaving the discovery list.
// Every event of a known model becomes deviceArrived or deviceRemoved with its model; nothing
// else is built here. GUI thread only.
#pragma once

#include "discovery/display_ethernetdiscoveryservice.h"
#include "ports/display_ethernetpresence.h"

#include "catalogue/setup_driverinfo.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "data/kelm_uuid.h"
#include "system/kelm_devicenotifier.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Display {

class Detector : public kelm::GuardedObject
{
    // First, so that it goes last: its destruction stops the scanning.
    kelm::DeviceNotifier m_notifier;

public:
    // The interface classes asked for one by one when the notifier refuses every class at once.
    static const std::array<kelm::Uuid, 7>& fallbackInterfaceClasses();

    // The system's devices, scanned periodically, and the process-wide discovery service.
    Detector();
    // Over the given device source and discovery service (tests scan by hand).
    Detector(std::shared_ptr<kelm::DeviceSource> source, kelm::DeviceNotifier::Scanning scanning,
             kelm::EthernetDiscoveryService& discovery);
    ~Detector() override;
    Detector(const Detector&) = delete;
    Detector& operator=(const Detector&) = delete;

    kelm::DeviceNotifier& notifier() { return m_notifier; }

    kelm::Signal<const DriverInfoPtr&> deviceArrived;
    kelm::Signal<const DriverInfoPtr&> deviceRemoved;
    kelm::Signal<const kelm::String&> message;

private:
    void start(kelm::EthernetDiscoveryService& discovery);
    void onUsbDeviceArrived(std::uint16_t vendorId, std::uint16_t productId);
    void onUsbDeviceRemoved(std::uint16_t vendorId, std::uint16_t productId);
    void onVolumeArrived(const kelm::String& mountPoint);
    void onVolumeRemoved(const kelm::String& mountPoint);
    void onPresenceAdded(const kelm::EthernetPresenceInfo& presence);
    void onPresenceLost(const kelm::EthernetPresenceInfo& presence);
    void onPresenceChanged(const kelm::EthernetPresenceInfo& presence);
    void onDiscoveryMessage(const kelm::String& text);

    // The drives with a display's marker, by mount point.
    std::map<kelm::String, DriverInfoPtr> m_volumes;
    // By the answer's serial text.
    std::map<std::string, DriverInfoPtr> m_ethernetDisplays;
};

} // namespace Display
