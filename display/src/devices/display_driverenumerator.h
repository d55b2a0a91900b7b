// The list of every display the designer can reach, built in one pass: USB displays in bus
// order, then the removable drives a display prepared, in mount-table order, then the Ethernet
// displays in discovery order. Nothing is sorted or merged here: the device list decides which
// entries stand for the same display. While the help is written the list is one simulated
// display and no link is looked at. Runs on the driver service thread.
#pragma once

#include "link/display_driver.h"

#include "ports/display_ethernetpresence.h"
#include "ports/display_libusbbackend.h"

#include "base/kelm_string.h"
#include "system/kelm_mounttable.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Display {

class DriverEnumerator
{
public:
    struct Result
    {
        // Never null.
        std::shared_ptr<std::vector<DriverFactoryPtr>> factories;
        // What went wrong without stopping the enumeration.
        std::vector<kelm::String> messages;
    };

    virtual ~DriverEnumerator();
    virtual Result enumerate() const = 0;

protected:
    DriverEnumerator() = default;
    DriverEnumerator(const DriverEnumerator&) = default;
    DriverEnumerator& operator=(const DriverEnumerator&) = default;
};

class DefaultDriverEnumerator final : public DriverEnumerator
{
public:
    using PresenceSource = std::function<std::vector<kelm::EthernetPresenceInfo>()>;

    // The system's libusb, the removable mounts of the mount table and the process-wide
    // discovery service.
    DefaultDriverEnumerator();

    // A failed USB listing ("Libusb driver did not initialize") is one message and the log
    // line "Libusb devices could not be enumerated: "; the drives and the network are still
    // looked at.
    Result enumerate() const override;

    // Where to look, for tests and benchmarks; set before the first enumerate.
    void setLibUsbBackend(kelm::LibUsbBackend& backend) { m_usb = &backend; }
    // These root folders in place of the mount table's removable mounts.
    void setMediaRoots(std::vector<kelm::String> roots) { m_mediaRoots = std::move(roots); }
    void setPresenceSource(PresenceSource source) { m_presences = std::move(source); }

private:
    void addUsbFactories(Result& result) const;
    void enumerateMediaDrives(Result& result) const;
    void addEthernetFactories(Result& result) const;

    kelm::LibUsbBackend* m_usb;
    std::optional<std::vector<kelm::String>> m_mediaRoots;
    PresenceSource m_presences;
};

// The process-wide enumerator that the device list runs. The application installs its
// DefaultDriverEnumerator before the main frame is built; tests install their own. Until one
// is installed a DefaultDriverEnumerator is made on first use. Any thread.
void setDriverEnumerator(std::shared_ptr<const DriverEnumerator> enumerator);
std::shared_ptr<const DriverEnumerator> driverEnumerator();

// The mount points a removable display may be: mounts of a removable block device, and
// anything mounted under /media or /run/media (where the desktop mounts what is plugged in),
// in table order, each once.
std::vector<kelm::String> removableMediaRoots(const std::vector<kelm::MountEntry>& table,
                                              const kelm::RemovableDeviceQuery& isRemovable);

} // namespace Display
