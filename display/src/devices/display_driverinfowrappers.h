// The model of a display reached through a removable drive or found on the network: the
// registered model's own object wrapped with what the drive's marker or the discovery answer
// says of this one display. Neither is in the model registry; both answer every capability
// as the model does (a drive also as its marker says of vector fonts).
#pragma once

#include "media/display_medianfo.h"

#include "ports/display_ethernetpresence.h"

#include "catalogue/setup_driverinfo.h"

#include "base/kelm_string.h"

#include <cstdint>
#include <vector>

namespace Display {

class MediaDriverInfo final : public DriverInfo
{
public:
    // model may be empty (a marker naming no registered model): every slot then answers as
    // the placeholder model does.
    MediaDriverInfo(MediaNfo nfo, DriverInfoPtr model);

    const MediaNfo& mediaInfo() const { return m_nfo; }
    const DriverInfoPtr& model() const { return m_model; }

    bool sendsTransferLength() const override;
    bool modelFlag3() const override;
    bool hasLogger() const override;
    bool deviceFeatureFlag(const DeviceInfo& device) const override;
    bool canBeCurrentDevice() const override;
    std::vector<kelm::String> firmwareFilePrefixes() const override;
    std::vector<kelm::String> obdiiAppletFilePrefixes() const override;
    bool hasDeviceInfoCommand() const override;
    std::uint16_t displayTypeId() const override;
    // The marker's answer when it carries one, else the model's.
    bool supportsVectorFonts(const DeviceInfo& device, const FirmwareVersion& version) const override;
    FirmwareVersion trackDbVersion(const DeviceInfo& device) const override;
    // "<model's description> <name> <version>", not translated.
    kelm::String description() const override;
    kelm::String iconName() const override;
    std::uint16_t editionId() const override;

private:
    const DriverInfo& target() const;

    MediaNfo m_nfo;
    DriverInfoPtr m_model;
};

class EthernetDriverInfo final : public DriverInfo
{
public:
    // model is the registered model of the answer's model name.
    EthernetDriverInfo(kelm::EthernetPresenceInfo presence, DriverInfoPtr model);

    const kelm::EthernetPresenceInfo& presence() const { return m_presence; }
    const DriverInfoPtr& model() const { return m_model; }

    bool sendsTransferLength() const override;
    bool modelFlag3() const override;
    bool hasLogger() const override;
    bool deviceFeatureFlag(const DeviceInfo& device) const override;
    bool canBeCurrentDevice() const override;
    std::vector<kelm::String> firmwareFilePrefixes() const override;
    std::vector<kelm::String> obdiiAppletFilePrefixes() const override;
    bool hasDeviceInfoCommand() const override;
    std::uint16_t displayTypeId() const override;
    bool supportsVectorFonts(const DeviceInfo& device, const FirmwareVersion& version) const override;
    FirmwareVersion trackDbVersion(const DeviceInfo& device) const override;
    // "<model's description> <answer's display text>", not translated.
    kelm::String description() const override;
    kelm::String iconName() const override;
    std::uint16_t editionId() const override;

private:
    const DriverInfo& target() const;

    kelm::EthernetPresenceInfo m_presence;
    DriverInfoPtr m_model;
};

} // namespace Display
