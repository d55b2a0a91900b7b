// The OBDII import: the PIDs ticked in an OBDII import tree into one CAN port. The port is
// cleared and put in OBDII mode, its bit rate set from the imported bus, and every ticked PID
// becomes the receive definitions and channels of its database signals, or one raw PID
// channel when nothing defines it. An ECU whose identifier is unknown is asked for through a
// resolver; no answer rolls the whole import back.
#pragma once

#include "import/can_importcan.h"

#include "data/kelm_canid.h"

#include <cstdint>
#include <functional>

class ImportObdiiModel;
struct ObdiiPidDescriptor;

namespace sdb::dbc {
class Message;
}

// Fills the identifier of the named ECU; false when the user gave none.
using CanIdResolver = std::function<bool(const kelm::String& name, kelm::CanId& id)>;

class ImportObdii : public ImportCan
{
public:
    // The model is not owned and must outlive the import.
    ImportObdii(ImportObdiiModel& model, int port, const UserTaskContext& task, DuplicateResolver resolver = {});

    void setCanIdResolver(CanIdResolver resolver) { m_canIdResolver = std::move(resolver); }

    bool usesProtectedValues() const override;
    void importData() override;

    // The bit-rate code of a bus speed: 4 (500 kbit/s) for exactly 500 kHz, else 6.
    static std::uint8_t bitRateCodeOf(std::uint16_t busSpeedKhz);
    // The OBDII values of a receive definition: mode 1 the PID's low 8 bits, other modes the
    // PID's low 16 bits with the size and the mode.
    static void writeObdiiValues(SetupItem& source, const ObdiiPidDescriptor& descriptor);

private:
    void importPid(const ObdiiPidDescriptor& descriptor, int ecuIndex, std::uint32_t canIdWord);
    void importDefinedPid(const sdb::dbc::Message& definition, const ObdiiPidDescriptor& descriptor,
                          const kelm::String& suffix, std::uint32_t canIdWord);
    void importRawPid(const ObdiiPidDescriptor& descriptor, const kelm::String& suffix, std::uint32_t canIdWord);

    ImportObdiiModel& m_model;
    CanIdResolver m_canIdResolver;
};
