#include "devices/display_driverinfowrappers.h"

#include "base/kelm_stringarg.h"

#include <utility>

namespace Display {

namespace {

// What a wrapper without a model answers: the placeholder's answers.
const DriverInfo& placeholderModel()
{
    static const NoDriverInfo placeholder;
    return placeholder;
}

} // namespace

// ---- MediaDriverInfo ------------------------------------------------------------------

MediaDriverInfo::MediaDriverInfo(MediaNfo nfo, DriverInfoPtr model)
    : DriverInfo(makerUsbVendorId, 0x0000, nfo.name), m_nfo(std::move(nfo)), m_model(std::move(model))
{
}

const DriverInfo& MediaDriverInfo::target() const
{
    return m_model ? *m_model : placeholderModel();
}

bool MediaDriverInfo::sendsTransferLength() const { return target().sendsTransferLength(); }
bool MediaDriverInfo::modelFlag3() const { return target().modelFlag3(); }
bool MediaDriverInfo::hasLogger() const { return target().hasLogger(); }
bool MediaDriverInfo::deviceFeatureFlag(const DeviceInfo& device) const { return target().deviceFeatureFlag(device); }
bool MediaDriverInfo::canBeCurrentDevice() const { return target().canBeCurrentDevice(); }
std::vector<kelm::String> MediaDriverInfo::firmwareFilePrefixes() const { return target().firmwareFilePrefixes(); }
std::vector<kelm::String> MediaDriverInfo::obdiiAppletFilePrefixes() const { return target().obdiiAppletFilePrefixes(); }
bool MediaDriverInfo::hasDeviceInfoCommand() const { return target().hasDeviceInfoCommand(); }
std::uint16_t MediaDriverInfo::displayTypeId() const { return target().displayTypeId(); }

bool MediaDriverInfo::supportsVectorFonts(const DeviceInfo& device, const FirmwareVersion& version) const
{
    if (m_nfo.hasVectorFont)
        return m_nfo.vectorFont;
    return target().supportsVectorFonts(device, version);
}

FirmwareVersion MediaDriverInfo::trackDbVersion(const DeviceInfo& device) const { return target().trackDbVersion(device); }

kelm::String MediaDriverInfo::description() const
{
    return kelm::String(L"%0 %1 %2").arg(target().description()).arg(m_nfo.name).arg(m_nfo.version);
}

kelm::String MediaDriverInfo::iconName() const { return target().iconName(); }
std::uint16_t MediaDriverInfo::editionId() const { return target().editionId(); }

// ---- EthernetDriverInfo ---------------------------------------------------------------

EthernetDriverInfo::EthernetDriverInfo(kelm::EthernetPresenceInfo presence, DriverInfoPtr model)
    : DriverInfo(makerUsbVendorId, 0x0000, kelm::String::fromUtf8(presence.modelName())),
      m_presence(std::move(presence)), m_model(std::move(model))
{
}

const DriverInfo& EthernetDriverInfo::target() const
{
    return m_model ? *m_model : placeholderModel();
}

bool EthernetDriverInfo::sendsTransferLength() const { return target().sendsTransferLength(); }
bool EthernetDriverInfo::modelFlag3() const { return target().modelFlag3(); }
bool EthernetDriverInfo::hasLogger() const { return target().hasLogger(); }
bool EthernetDriverInfo::deviceFeatureFlag(const DeviceInfo& device) const { return target().deviceFeatureFlag(device); }
bool EthernetDriverInfo::canBeCurrentDevice() const { return target().canBeCurrentDevice(); }
std::vector<kelm::String> EthernetDriverInfo::firmwareFilePrefixes() const { return target().firmwareFilePrefixes(); }
std::vector<kelm::String> EthernetDriverInfo::obdiiAppletFilePrefixes() const { return target().obdiiAppletFilePrefixes(); }
bool EthernetDriverInfo::hasDeviceInfoCommand() const { return target().hasDeviceInfoCommand(); }
std::uint16_t EthernetDriverInfo::displayTypeId() const { return target().displayTypeId(); }

bool EthernetDriverInfo::supportsVectorFonts(const DeviceInfo& device, const FirmwareVersion& version) const
{
    return target().supportsVectorFonts(device, version);
}

FirmwareVersion EthernetDriverInfo::trackDbVersion(const DeviceInfo& device) const { return target().trackDbVersion(device); }

kelm::String EthernetDriverInfo::description() const
{
    return kelm::String(L"%0 %1").arg(target().description()).arg(m_presence.displayText());
}

kelm::String EthernetDriverInfo::iconName() const { return target().iconName(); }
std::uint16_t EthernetDriverInfo::editionId() const { return target().editionId(); }

} // namespace Display
