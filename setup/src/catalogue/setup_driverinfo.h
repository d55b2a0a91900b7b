// The display models the designer knows: one shared, immutable description per model, with
// its USB identity, the display type of its setups and its per-firmware capabilities.
#pragma once

#include "base/kelm_string.h"
#include "catalogue/setup_firmwareversion.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Display {

// The maker's USB vendor identifier, which every model but the legacy one reports.
inline constexpr std::uint16_t makerUsbVendorId = 0x1B5E;
inline constexpr std::uint16_t legacyUsbVendorId = 0x03EB;

class DriverInfo;
using DriverInfoPtr = std::shared_ptr<const DriverInfo>;

// What a connected unit reports about itself: the answer of a display on the command link, or
// the marker file of a removable-media display.
struct DeviceInfo
{
    std::uint32_t loggingVersion = 0;
    // The circuit board's serial number (16 bits on the wire).
    std::uint32_t serial = 0;
    // The serial number given to the unit; 0 when it has none.
    std::uint32_t oemSerial = 0;
    std::uint32_t pageSize = 0;
    std::uint32_t eccSize = 0;
    std::uint32_t lifeTimer = 0;
    double odometer = 0.0;
    // Five characters ("01B01"); empty when unknown.
    std::string bootVersion;
    // The model name in eight characters, padded with blanks, then the firmware version; from a
    // removable drive the display name, a blank and the version.
    std::string firmware;
    // The characters of firmware that hold the model name: 8 on the command link; a drive's
    // display name has any length, so its reader sets the name's bytes and the blank.
    std::size_t modelNameWidth = 8;
    // Low byte 1 when the vector-font answer is known, high byte the answer.
    std::uint16_t vectorFont = 0;
    // The model of the driver that read this.
    DriverInfoPtr driverInfo;

    // The model's display type id; 0 without a model.
    std::uint16_t displayType() const;
    // The display gave no firmware version: the version's first character is 'N' (and one
    // more follows it).
    bool hasNoFirmwareVersion() const;
    // The text after the model name's characters of firmware when that parses, else bootVersion.
    FirmwareVersion firmwareVersion() const;
    // The model name's characters of firmware without blanks or zero characters at either end.
    std::string modelName() const;
    bool vectorFontKnown() const { return (vectorFont & 0xFF) == 1; }
    bool vectorFontSupported() const { return (vectorFont >> 8) != 0; }
};

using DriverInfoList = std::vector<DriverInfoPtr>;

class DriverInfo
{
public:
    virtual ~DriverInfo() = default;
    DriverInfo(const DriverInfo&) = delete;
    DriverInfo& operator=(const DriverInfo&) = delete;

    std::uint16_t usbVendorId() const { return static_cast<std::uint16_t>(m_usbId & 0xFFFF); }
    std::uint16_t usbProductId() const { return static_cast<std::uint16_t>(m_usbId >> 16); }
    // Vendor in the low half, product in the high half.
    std::uint32_t usbId() const { return m_usbId; }
    const kelm::String& name() const { return m_name; }

    virtual DeviceInfo deviceInfo() const;
    // The first data block of a command-2 transfer carries the transfer's total length.
    virtual bool sendsTransferLength() const = 0;
    virtual bool modelFlag3() const = 0;
    virtual bool hasLogger() const = 0;
    virtual bool deviceFeatureFlag(const DeviceInfo& device) const = 0;
    virtual bool canBeCurrentDevice() const = 0;
    virtual std::vector<kelm::String> firmwareFilePrefixes() const = 0;
    virtual std::vector<kelm::String> obdiiAppletFilePrefixes() const = 0;
    virtual bool hasDeviceInfoCommand() const = 0;
    virtual std::uint16_t displayTypeId() const = 0;
    virtual bool supportsVectorFonts(const DeviceInfo& device, const FirmwareVersion& version) const = 0;
    // "01V00", or an empty (invalid) version when the unit takes no track database.
    virtual FirmwareVersion trackDbVersion(const DeviceInfo& device) const = 0;
    virtual kelm::String description() const;
    virtual kelm::String iconName() const;
    virtual std::uint16_t editionId() const = 0;

    // The 36 models in catalogue order, built once on first use (thread-safe) and never
    // changed afterwards.
    static const DriverInfoList& registry();
    // Exact and case-sensitive; empty when no model has the name.
    static DriverInfoPtr findByName(const kelm::String& name);
    // The first model of the registry that matches; empty when none does.
    static DriverInfoPtr findByDisplayType(std::uint16_t displayTypeId);
    static DriverInfoPtr findByUsbId(std::uint16_t vendorId, std::uint16_t productId);

protected:
    DriverInfo(std::uint16_t vendorId, std::uint16_t productId, kelm::String name);

private:
    std::uint32_t m_usbId;
    kelm::String m_name;
};

// The device list's placeholder when no display is connected.
class NoDriverInfo final : public DriverInfo
{
public:
    NoDriverInfo();

    bool sendsTransferLength() const override { return false; }
    bool modelFlag3() const override { return false; }
    bool hasLogger() const override { return false; }
    bool deviceFeatureFlag(const DeviceInfo&) const override { return false; }
    bool canBeCurrentDevice() const override { return false; }
    std::vector<kelm::String> firmwareFilePrefixes() const override { return {}; }
    std::vector<kelm::String> obdiiAppletFilePrefixes() const override { return {}; }
    bool hasDeviceInfoCommand() const override { return false; }
    std::uint16_t displayTypeId() const override { return 0; }
    bool supportsVectorFonts(const DeviceInfo&, const FirmwareVersion&) const override { return false; }
    FirmwareVersion trackDbVersion(const DeviceInfo&) const override { return {}; }
    kelm::String description() const override { return {}; }
    kelm::String iconName() const override;
    std::uint16_t editionId() const override { return 0; }
};

} // namespace Display
