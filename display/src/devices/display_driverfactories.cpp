/*
 * Implements the kinds of entry the device list can hold, each pairing identity and texts with a
 * way to open a driver. The list calls isSameDevice to decide whether a newly enumerated entry is
 * one it already shows, so what each kind compares decides when a row is kept or replaced. Opening
 * yields an error and driver pair: the USB and Ethernet kinds delegate to link functions, while
 * the others build their answer here.
 */
#include "devices/display_driverfactories.h"

#include "devices/display_helpgeneration.h"
#include "media/display_drivermedia.h"

#include "link/display_driverv1.h"
#include "link/display_fakedisplayport.h"

#include "ports/display_monitoredport.h"

#include "base/kelm_stringarg.h"
#include "core/kelm_rcobject.h"

namespace Display {

// ---- USB ------------------------------------------------------------------------------

DriverFactoryLibUsb::DriverFactoryLibUsb(kelm::LibUsbDeviceRecord usbDevice, DriverInfoPtr info,
                                         kelm::LibUsbBackend& backend)
    : m_usbDevice(std::move(usbDevice)), m_info(std::move(info)), m_backend(&backend)
{
}

std::pair<Error, DriverPtr> DriverFactoryLibUsb::open() const
{
    // Uses the backend kept from construction, because the device in the record was listed through
    // it.
    return openLibUsbDriver(m_usbDevice.device, m_info, *m_backend);
}

bool DriverFactoryLibUsb::isSameDevice(const DriverFactory& other) const
{
    // The cast gives null for any other kind of factory, so a display reached by both USB and
    // Ethernet counts as two entries and gets two rows.
    const auto* usb = dynamic_cast<const DriverFactoryLibUsb*>(&other);
    return usb != nullptr && usb->m_usbDevice.fileName == m_usbDevice.fileName &&
           usb->m_usbDevice.serial == m_usbDevice.serial && usb->m_usbDevice.vendorId == m_usbDevice.vendorId &&
           usb->m_usbDevice.productId == m_usbDevice.productId;
}

// ---- Ethernet -------------------------------------------------------------------------

DriverFactoryEthernet::DriverFactoryEthernet(kelm::EthernetPresenceInfo presence, DriverInfoPtr info)
    : m_presence(std::move(presence)), m_info(std::move(info))
{
}

std::pair<Error, DriverPtr> DriverFactoryEthernet::open() const
{
    return openEthernetDriver(m_presence, m_info);
}

bool DriverFactoryEthernet::isSameDevice(const DriverFactory& other) const
{
    const auto* ethernet = dynamic_cast<const DriverFactoryEthernet*>(&other);
    // The whole discovery answer is compared. If a display's new answer no longer equals the old
    // one, the list drops its row and appends another at the end.
    return ethernet != nullptr && ethernet->m_presence == m_presence;
}

kelm::String DriverFactoryEthernet::description() const
{
    const kelm::String model = checkedDriverInfo(*this)->description();
    // The serial number only decides whether the answer's text is added; what follows the colon is
    // the presence's display text. Without a serial number the model's description stands alone.
    if (serialNumber().isEmpty())
        return model;
    return kelm::translate(L"%0: %1").arg(model).arg(m_presence.displayText());
}

kelm::String DriverFactoryEthernet::serialNumber() const
{
    return kelm::String::fromUtf8(m_presence.serialText());
}

// ---- removable drive ------------------------------------------------------------------

DriverFactoryMedia::DriverFactoryMedia(MediaNfo nfo, kelm::String rootPath, DriverInfoPtr info)
    : m_nfo(std::move(nfo)), m_rootPath(std::move(rootPath)), m_info(std::move(info))
{
}

std::pair<Error, DriverPtr> DriverFactoryMedia::open() const
{
    // Reports success without checking the drive, so a drive that has been pulled out since the
    // enumeration does not show up as an error here.
    return {Error{}, std::make_shared<DriverMedia>(m_nfo, m_rootPath, m_info)};
}

bool DriverFactoryMedia::isSameDevice(const DriverFactory& other) const
{
    const auto* media = dynamic_cast<const DriverFactoryMedia*>(&other);
    // A drive mounted at another folder is a different entry even with the same marker: going from
    // "/media/a" to "/media/b" replaces the row.
    return media != nullptr && media->m_rootPath == m_rootPath && media->m_nfo.version == m_nfo.version &&
           media->m_nfo.serial == m_nfo.serial;
}

// ---- placeholder ----------------------------------------------------------------------

NoDriverFactory::NoDriverFactory() : m_info(std::make_shared<const NoDriverInfo>()) {}

std::pair<Error, DriverPtr> NoDriverFactory::open() const
{
    // The driver is null here, so callers must look at the error before they use it.
    return {Error{Error::Failed, {}}, nullptr};
}

bool NoDriverFactory::isSameDevice(const DriverFactory& other) const
{
    // Any two placeholders are equal, and no placeholder equals a real or simulated display. That
    // is why a placeholder never passes for an enumerated device.
    return dynamic_cast<const NoDriverFactory*>(&other) != nullptr;
}

kelm::String NoDriverFactory::name() const
{
    // Translated on each call instead of being stored, so the text is not fixed when the
    // placeholder is created.
    return kelm::translate(m_info->name());
}

kelm::String NoDriverFactory::description() const
{
    return kelm::translate(L"Connect a display to the system.");
}

// ---- simulated display ----------------------------------------------------------------

FakeDriverFactory::FakeDriverFactory(DriverInfoPtr info) : m_info(std::move(info)) {}

std::pair<Error, DriverPtr> FakeDriverFactory::open() const
{
    auto port = kelm::makePort<SimFakeDisplayPort>(m_info);
    // The driver gets the port through a counted pointer and the same model object the port was
    // made with, so both sides describe one model.
    auto driver = std::make_shared<DriverV1>(kelm::RefCountedGuardedPtr<kelm::PortBase>(port), m_info);
    driver->setSimulated(true);
    return {Error{}, driver};
}

bool FakeDriverFactory::isSameDevice(const DriverFactory& other) const
{
    const auto* fake = dynamic_cast<const FakeDriverFactory*>(&other);
    // Compares model objects by address: two separate objects with identical contents count as
    // different displays.
    return fake != nullptr && fake->m_info == m_info;
}

kelm::String FakeDriverFactory::name() const
{
    const kelm::String model = checkedDriverInfo(*this)->name();
    // The mode is read on each call, so the text follows it. A model named "D7" appears as "D7" in
    // help mode and as "Fake D7" otherwise.
    if (helpGenerationMode())
        return model;
    return kelm::String(L"Fake %0").arg(model);
}

kelm::String FakeDriverFactory::description() const
{
    if (helpGenerationMode())
        return checkedDriverInfo(*this)->description();
    return L"Fake display driver, should not be present in release build.";
}

} // namespace Display
