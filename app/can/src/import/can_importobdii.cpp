#include "import/can_importobdii.h"

#include "import/can_importdbcmodel.h"
#include "import/can_importobdiimodel.h"

#include "can/setup_candbcdata.h"
#include "can/setup_canportsettings.h"
#include "can/setup_canvalues.h"
#include "model/setup_setupmodel.h"

#include "sdb_database.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_miscexceptions.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"

#include <cstdio>
#include <string>

namespace {

constexpr std::uint32_t ExtendedFlag = 0x20000000;

std::string upperHex(std::int64_t value, const char* format)
{
    char digits[24];
    std::snprintf(digits, sizeof digits, format, static_cast<unsigned long long>(value));
    return digits;
}

} // namespace

ImportObdii::ImportObdii(ImportObdiiModel& model, int port, const UserTaskContext& task, DuplicateResolver resolver)
    : ImportCan(port, task, std::move(resolver)), m_model(model)
{
}

bool ImportObdii::usesProtectedValues() const
{
    const ImportDbcModel* const dbc = m_model.dbcModel();
    return dbc == nullptr || dbc->fromDocument();
}

std::uint8_t ImportObdii::bitRateCodeOf(std::uint16_t busSpeedKhz)
{
    return busSpeedKhz == 500 ? 4 : 6;
}

void ImportObdii::writeObdiiValues(SetupItem& source, const ObdiiPidDescriptor& descriptor)
{
    if (descriptor.mode == 1) {
        source.insertValueT(VID_OBDII_PID, static_cast<std::uint8_t>(descriptor.pid & 0xFF));
        return;
    }
    source.insertValueT(VID_EXTENDED_OBDII_PID, static_cast<std::uint16_t>(descriptor.pid & 0xFFFF));
    source.insertValueT(VID_EXTENDED_OBDII_SIZE, static_cast<std::uint8_t>(descriptor.size));
    source.insertValueT(VID_OBDII_MODE, static_cast<std::uint8_t>(descriptor.mode));
}

void ImportObdii::importData()
{
    // A cancelled prompt inside throws OperationAbortedException: run() rolls the whole
    // import back and returns normally.
    const kelm::SetupUndoScope scope(*setup, kelm::translate(L"Import OBDII"));
    m_model.countSelectedPids();
    setup->clearCanReceive(port);
    setup->setPortMode(port, 2);

    std::uint8_t bitRate = 4;
    int importedEcus = 0;
    for (const auto& portRow : m_model.root().children()) {
        const ObdiiPort* const obdiiPort = m_model.portOf(portRow->value());
        if (obdiiPort == nullptr || !obdiiPort->hasEcus || portRow->value().state == 0)
            continue;
        bitRate = bitRateCodeOf(obdiiPort->busSpeedKhz);
        int ecuIndex = -1;
        for (const auto& ecuRow : portRow->children()) {
            ++ecuIndex;
            if (ecuRow->value().state == 0)
                continue;
            ++importedEcus;
            const ObdiiEcu* const ecu = m_model.ecuOf(ecuRow->value());
            std::uint32_t canIdWord = ecu != nullptr ? ecu->canId : 0;
            if (ecuRow->childCount() > 0 && canIdWord == 0) {
                kelm::CanId entered(canIdWord);
                const kelm::String name = kelm::String::fromUtf8(ecu != nullptr ? ecu->displayName : std::string());
                if (!m_canIdResolver || !m_canIdResolver(name, entered))
                    throw kelm::OperationAbortedException();
                canIdWord = entered.value();
            }
            for (const auto& pidRow : ecuRow->children())
                if (pidRow->value().state == 1)
                    importPid(pidRow->value().descriptor, ecuIndex, canIdWord);
        }
    }

    const kelm::RCPtr<SetupItem> connection = canPortItem(*setup, port);
    if (!connection)
        throw kelm::InternalException(kelm::String(L"ImportObdii: the CAN port has no connection item"));
    connection->insertValueT(VID_CONNECTION, bitRate);
    connection->insertValueT(VID_OBDII_PID, std::uint8_t{0});
    connection->insertValueT(VID_CAN_LOAD_ENABLED, false);
    if (importedEcus == 1)
        connection->insertValueT(VID_SINGLE_OBDII_ECU, true);
    else
        canvalues::erase(*connection, VID_SINGLE_OBDII_ECU);
}

void ImportObdii::importPid(const ObdiiPidDescriptor& descriptor, int ecuIndex, std::uint32_t canIdWord)
{
    kelm::String suffix;
    if (m_model.selectedEcuCount(descriptor.pid) >= 2 && ecuIndex > 0)
        suffix = kelm::String(L"_E") + kelm::String::fromUtf8(std::to_string(ecuIndex + 1));
    const sdb::dbc::Message* const definition = m_model.definitionOf(descriptor.pid);
    if (definition != nullptr)
        importDefinedPid(*definition, descriptor, suffix, canIdWord);
    else
        importRawPid(descriptor, suffix, canIdWord);
}

void ImportObdii::importDefinedPid(const sdb::dbc::Message& definition, const ObdiiPidDescriptor& descriptor,
                                   const kelm::String& suffix, std::uint32_t canIdWord)
{
    for (std::size_t s = 0; s < definition.signalCount(); ++s) {
        const sdb::dbc::Signal& signal = definition.signalAt(s);
        kelm::String name = kelm::String::fromUtf8(signal.info().name);
        // One part of a PID that spans frames: each part is named after its PID.
        const bool multiFrame = signal.info().name.find("MultiFrameMultiplex") != std::string::npos;
        if (multiFrame)
            name += kelm::String::fromUtf8(upperHex(descriptor.pid, "%llX"));
        name += suffix;
        const kelm::RCPtr<SetupItem> source = createSource(name, signal, canIdWord);
        if (!source)
            continue;
        writeObdiiValues(*source, descriptor);
        const kelm::RCPtr<SetupItem> channel = createChannel(source, name, signal);
        if (multiFrame && channel && scalingKindOf(signal.info()) == PlainKind)
            channel->insertValueT(VID_HIDDEN, true);
    }
}

void ImportObdii::importRawPid(const ObdiiPidDescriptor& descriptor, const kelm::String& suffix,
                               std::uint32_t canIdWord)
{
    const std::int64_t pid = descriptor.pid;
    const char* const format = pid >= 0 && pid < 256 ? "%02llX" : pid >= 0 && pid < 65536 ? "%04llX" : "%08llX";
    const kelm::String name = kelm::String(L"PID ") + kelm::String::fromUtf8(upperHex(pid, format)) + suffix;
    const kelm::RCPtr<SetupItem> item = setup->equipmentItem(port);
    if (!item)
        throw kelm::InternalException(kelm::String(L"ImportCan: the CAN port does not exist"));
    const kelm::RCPtr<SetupItem> source = item->insertChild(TID_SOURCE, -1);
    if (!source)
        throw kelm::InternalException(kelm::String(L"ImportCan: the receive definition was not created"));
    source->setString(VID_NAME, name + L"_raw");
    if (canIdWord & ExtendedFlag)
        source->insertValueT(VID_EXT_CAN_OUTPUT, static_cast<std::uint32_t>((canIdWord & 0x1FFFFFFF) << 3));
    else
        source->insertValueT(VID_CAN_OUTPUT, static_cast<std::uint16_t>(canIdWord << 5));
    writeObdiiValues(*source, descriptor);
    source->insertValueT(VID_CAN_DBC_START_BIT, std::uint8_t{24});
    source->insertValueT(VID_CAN_DBC_LENGTH, std::uint8_t{8});
    source->insertValueT(VID_CAN_DBC_DATA_TYPE, std::uint8_t{1});
    CanDbcData layout;
    layout.startBit = 24;
    layout.length = 8;
    layout.dataType = CanDbcData::UnsignedInteger;
    layout.insertCompatibleCanMask(*source);
    createPlainChannel(source, name, kelm::String());
}
