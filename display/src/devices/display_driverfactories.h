// One factory for each way a display is reached: a USB display, a removable drive a display
// prepared, an Ethernet display, the device list's placeholder row and the simulated display
// of help generation. Each names and describes its display, tells whether another entry is
// the same physical display, and opens a driver for it (on the driver service thread).
#pragma once

#include "link/display_driver.h"
#include "media/display_medianfo.h"

#include "ports/display_ethernetpresence.h"
#include "ports/display_libusbbackend.h"
#include "ports/display_libusbport.h"

#include "base/kelm_string.h"

#include <memory>
#include <utility>

namespace Display {

class DriverFactoryLibUsb final : public DriverFactory
{
public:
    // The backend is the one the record was listed through; it opens the device.
    DriverFactoryLibUsb(kelm::LibUsbDeviceRecord usbDevice, DriverInfoPtr info,
                        kelm::LibUsbBackend& backend = kelm::systemLibUsbBackend());

    std::pair<Error, DriverPtr> open() const override;
    DriverInfoPtr driverInfo() const override { return m_info; }
    // Equal device file name, serial number and USB ids: a display moved to another port is
    // another device.
    bool isSameDevice(const DriverFactory& other) const override;
    kelm::String serialNumber() const override { return m_usbDevice.serial; }

    const kelm::LibUsbDeviceRecord& usbDevice() const { return m_usbDevice; }

private:
    kelm::LibUsbDeviceRecord m_usbDevice;
    DriverInfoPtr m_info;
    kelm::LibUsbBackend* m_backend;
};

class DriverFactoryEthernet final : public DriverFactory
{
public:
    DriverFactoryEthernet(kelm::EthernetPresenceInfo presence, DriverInfoPtr info);

    std::pair<Error, DriverPtr> open() const override;
    DriverInfoPtr driverInfo() const override { return m_info; }
    // An equal discovery answer from the same sender.
    bool isSameDevice(const DriverFactory& other) const override;
    // "<model's description>: <answer's display text>".
    kelm::String description() const override;
    kelm::String serialNumber() const override;

    const kelm::EthernetPresenceInfo& presence() const { return m_presence; }

private:
    kelm::EthernetPresenceInfo m_presence;
    DriverInfoPtr m_info;
};

class DriverFactoryMedia final : public DriverFactory
{
public:
    DriverFactoryMedia(MediaNfo nfo, kelm::String rootPath, DriverInfoPtr info);

    // A drive driver; the drive is not touched.
    std::pair<Error, DriverPtr> open() const override;
    DriverInfoPtr driverInfo() const override { return m_info; }
    // The same root folder, and a marker of the same version and serial number.
    bool isSameDevice(const DriverFactory& other) const override;
    kelm::String serialNumber() const override { return m_nfo.serial; }

    const MediaNfo& mediaNfo() const { return m_nfo; }
    const kelm::String& rootPath() const { return m_rootPath; }

private:
    MediaNfo m_nfo;
    kelm::String m_rootPath;
    DriverInfoPtr m_info;
};

// The device list's row "No Displays Connected".
class NoDriverFactory final : public DriverFactory
{
public:
    NoDriverFactory();

    // Code 2, empty text, no driver.
    std::pair<Error, DriverPtr> open() const override;
    DriverInfoPtr driverInfo() const override { return m_info; }
    bool isSameDevice(const DriverFactory& other) const override;
    bool isConnected() const override { return false; }
    kelm::String name() const override;
    // "Connect a display to the system."
    kelm::String description() const override;

private:
    DriverInfoPtr m_info;
};

// A simulated display standing for a model, for help generation: it opens without hardware.
class FakeDriverFactory final : public DriverFactory
{
public:
    explicit FakeDriverFactory(DriverInfoPtr info);

    // The command-record driver over a simulated display port, marked simulated; code 0.
    std::pair<Error, DriverPtr> open() const override;
    DriverInfoPtr driverInfo() const override { return m_info; }
    // Only a simulated display of the very same model object.
    bool isSameDevice(const DriverFactory& other) const override;
    bool isConnected() const override { return m_info != nullptr; }
    // While writing the help the model's own name and description; otherwise texts that
    // make plain the entry is not a real display.
    kelm::String name() const override;
    kelm::String description() const override;
    bool isFake() const override { return true; }

private:
    DriverInfoPtr m_info;
};

} // namespace Display
