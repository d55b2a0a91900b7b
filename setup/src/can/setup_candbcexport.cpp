/*
 * Walks one CAN port of a setup and fills a DBC database with what it receives, what it sends, or
 * both. DatabaseBuilder makes the network and its node first, because the messages are added to
 * the network and name the node. Receive signals then come grouped by identifier and transmit
 * messages come from the rows of the channel model; either way a signal becomes a SignalInfo, or
 * is dropped when its start bit does not fit, and addSignal stores it with its label and units.
 * exportCanToDbc builds the database, renders it to text in memory and writes the finished bytes
 * in one go; errors travel back as text, an empty text being success.
 */
#include "can/setup_candbcexport.h"

#include "can/setup_canportsettings.h"
#include "can/setup_cansetupsignal.h"
#include "can/setup_cantransmit.h"
#include "channels/setup_channel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "model/setup_setupmodel.h"
#include "sensors/setup_canaccessors.h"
#include "sensors/setup_sensoritems.h"

#include "sdb_database.h"
#include "sdb_dbcwriter.h"
#include "storage_bitstring.h"
#include "storage_ids.h"

#include "base/kelm_stringarg.h"
#include "system/kelm_atomicfile.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <sstream>

namespace {

using sdb::dbc::AttributeType;
using sdb::dbc::AttributeValue;
using sdb::dbc::Database;
using sdb::dbc::ObjectType;

// DBC text marks an extended identifier with bit 31, while the identifiers of the setup carry the
// mark in bit 29; dbcMessageId converts between the two.
constexpr std::uint32_t DbcExtendedMark = 0x80000000;

// Compares ranges by hand because the library's wide character tests depend on the locale and
// could let through letters that a DBC name cannot hold.
bool isAsciiAlnum(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

// Shared by receive and transmit signals so that both directions code floats alike: a float of 32
// bits gives 1, one of 64 bits gives 2, and an integer gives 0 whatever its length.
std::uint8_t valueTypeByLength(bool isFloat, unsigned length)
{
    if (!isFloat)
        return 0;
    return length <= 32 ? 1 : 2;
}

void setSignalAttribute(Database& database, sdb::dbc::Signal& signal, const char* name, AttributeType type,
                        const AttributeValue& value)
{
    // The first signal that needs an attribute creates its definition and later ones find it
    // again, so callers need no separate step to declare attributes.
    const sdb::dbc::AttributeDef* definition = database.findOrCreateAttributeDef(ObjectType::Signal, name, type);
    Database::attributeValue(signal.attributes(), *definition, value);
}

void setFrameFormat(sdb::dbc::Message& message, bool canFd, bool extended)
{
    if (canFd)
        extended ? message.setExtendedCanFd() : message.setStandardCanFd();
    else
        extended ? message.setExtendedCan() : message.setStandardCan();
}

// "CANFD_BRS" with the enumerators "0" and "1" (default "1"): "1" while the data phase
// switches its bit rate.
void setBitRateSwitch(Database& database, sdb::dbc::Message& message, bool on)
{
    sdb::dbc::AttributeDef& definition = *database.findOrCreateAttributeDef(
        ObjectType::Message, sdb::dbc::AttributeNames.canFdBrs, AttributeType::Enum);
    // All messages of the database share this definition, so only the first call fills in the
    // enumerators; a later call must not add them twice.
    if (definition.enumValues.empty())
        definition.enumValues = {"0", "1"};
    definition.defaultValue = AttributeValue::fromEnum("1", 1);
    // The number is both the index and the text of the enumerator it picks, which holds only while
    // the list stays in the order "0", "1".
    Database::attributeValue(message.attributes(), definition, AttributeValue::fromInt(on ? 1 : 0));
}

// The value texts of a text sensor: every entry in its order; the table keeps the later
// text of a repeated key.
void addValueDescriptions(sdb::dbc::SignalInfo& info, const kelm::RCPtr<SetupItem>& sensor)
{
    // Only a text sensor carries value texts; a signal without a sensor, or with one of another
    // type, keeps an empty table.
    if (!sensor || sensor->typeId() != TID_BIT_STRING)
        return;
    BitStringMapping mapping;
    if (!readBitStringMapping(mapping, sensor->storageItem()))
        return;
    for (const BitStringItem& entry : mapping.items) {
        // The mask is cut to its low 32 bits and these are read as a signed number, so 0xFFFFFFFF
        // becomes the key -1.
        const auto key = static_cast<std::int32_t>(static_cast<std::uint32_t>(entry.mask));
        std::string text = entry.text.toUtf8();
        // The list takes a copy first, because the next line moves the text away into the table.
        info.valueDescriptions.emplace_back(key, text);
        info.valueTable[key] = std::move(text);
    }
}

// Serves a single build: build() hands the database out and leaves m_database empty. The add
// methods rely on m_network and m_node, which build() sets before it calls them.
class DatabaseBuilder
{
public:
    DatabaseBuilder(SetupModel& setup, const ExportCANSelection& selection)
        : m_setup(setup), m_selection(selection), m_database(std::make_unique<Database>())
    {
    }

    std::unique_ptr<Database> build()
    {
        const std::string& model = m_setup.displayDefinition().name;
        m_network = &m_database->addNetwork();
        // The port is widened to 64 bits before 1 is added, so even the largest 32-bit port number
        // cannot wrap round to 0. Port 0 gives "CAN1".
        m_network->setName(model + " CAN" + std::to_string(std::uint64_t{m_selection.port} + 1));
        // A node name has to be a DBC identifier, so a model "Dash 7" gives the node "Dash_7",
        // while the network name above keeps the space.
        m_node = dbcIdentifier(kelm::String::fromCodePage(kelm::CodePage::Ansi, model));
        m_network->addNode().setName(m_node);
        m_network->nodeNames.push_back(m_node);
        if (m_selection.direction == ExportCANSelection::All || m_selection.direction == ExportCANSelection::Receive)
            addReceiveMessages();
        if (m_selection.direction == ExportCANSelection::All || m_selection.direction == ExportCANSelection::Transmit)
            addTransmitMessages();
        return std::move(m_database);
    }

private:
    void addReceiveMessages()
    {
        // The port lookup takes a signed int; a larger number would turn negative in the cast
        // below.
        if (m_selection.port > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
            return;
        // The port's own item: the list of ports skips connection items that are no CAN port.
        const CanPortSettings port = canPortSettings(m_setup, static_cast<int>(m_selection.port));
        // A port number without a connection item adds no messages, and the database keeps just
        // its network and node.
        if (!port.item())
            return;
        for (const std::vector<CanSetupSignal>& group : port.receiveSignalsByCanId()) {
            if (group.empty())
                continue;
            // The message is made when the first signal passes the checks below, so a group whose
            // signals are all protected or impossible to place leaves no empty message behind.
            sdb::dbc::Message* message = nullptr;
            for (const CanSetupSignal& signal : group) {
                if (signal.isProtected())
                    continue;
                std::optional<sdb::dbc::SignalInfo> info = receiveSignal(signal);
                if (!info)
                    continue;
                // The whole group is handed over, skipped signals included, so the identifier and
                // the data length are not worked out from the exported signals alone.
                if (!message)
                    message = &receiveMessage(group);
                addSignal(*message, std::move(*info), signal.name(), signal.units());
                // The start value is an attribute of the stored signal and can be set only after
                // addSignal. A signal without an initial value gets no attribute at all, which
                // keeps it apart from one that starts at 0.
                if (const std::optional<double> initial = signal.initialValue())
                    setSignalAttribute(*m_database, lastSignal(*message), "GenSigStartValue", AttributeType::Float,
                                       AttributeValue::fromFloat(*initial));
            }
        }
    }

    sdb::dbc::Message& receiveMessage(const std::vector<CanSetupSignal>& group)
    {
        const std::uint32_t canId = canMessageId(group);
        sdb::dbc::Message& message = m_network->addMessage();
        message.setId(dbcMessageId(canId));
        message.setDlc(canMessageSize(group));
        message.setName(defaultFrameName(canId));
        // The frame kind comes from the first signal, so the group must not be empty; the caller
        // skips empty ones. The extended mark is tested in the setup's identifier, where it is bit
        // 29, not in the converted one.
        setFrameFormat(message, group.front().isCanFd(), (canId & CanIdentifier::ExtendedMark) != 0);
        return message;
    }

    // None for a layout the file cannot hold: a big-endian signal reaching before the frame.
    std::optional<sdb::dbc::SignalInfo> receiveSignal(const CanSetupSignal& signal) const
    {
        const std::int32_t startBit = signal.dbcStartBit();
        // The field of SignalInfo has 16 bits, and a start bit outside it would wrap to a wrong
        // place: -1 would become 65535.
        if (startBit < 0 || startBit > std::numeric_limits<std::uint16_t>::max())
            return std::nullopt;
        sdb::dbc::SignalInfo info;
        info.name = dbcIdentifier(signal.name());
        info.startBit = static_cast<std::uint16_t>(startBit);
        info.length = signal.bitLength();
        info.bigEndian = signal.isBigEndian();
        info.isSigned = signal.signedScaling();
        if (SetupItem* source = signal.sourceItem().get()) {
            // The mere presence of a value decides, in its plain or its protected form; its
            // content is not looked at. The two flags are found independently, so a signal can
            // carry both.
            info.isMultiplexer =
                source->hasValue(VID_CAN_DBC_MULTIPLEXOR) || source->hasValue(VID_PROTECTED_CAN_DBC_MULTIPLEXOR);
            info.isMultiplexed = source->hasValue(VID_CAN_DBC_MULTIPLEX_INDEX) ||
                                 source->hasValue(VID_PROTECTED_CAN_DBC_MULTIPLEX_INDEX);
        }
        info.multiplexValue = signal.multiplexValue();
        info.factor = signal.multiplier();
        info.offset = signal.offset();
        info.unit = signal.unitsText().toUtf8();
        info.comment = signal.comment().toUtf8();
        // Uses info.length, so the length has to be filled in before this line.
        info.valueType = valueTypeByLength(signal.isFloatType(), info.length);
        info.receivers = {m_node};
        addValueDescriptions(info, signal.sensorItem());
        return info;
    }

    void addTransmitMessages()
    {
        // A tighter limit than on the receive side: port 255 is still looked up, port 256 adds no
        // transmit messages.
        if (m_selection.port > std::numeric_limits<std::uint8_t>::max())
            return;
        const int port = static_cast<int>(m_selection.port);
        // Waiting node events and then the model's pending changes are worked off before the rows
        // are read, so that the export shows the setup as it stands now.
        m_setup.flushNodeEvents();
        UnifiedChannelModel* model = m_setup.unifiedChannelModel();
        if (!model)
            return;
        model->applyPendingChanges();
        // The rows are gathered into a list of their own first, so the loop that reads the
        // messages does not iterate over the model's row list.
        std::vector<kelm::GuardedPtr<Channel>> channels;
        channels.reserve(model->rows().size());
        for (const auto& row : model->rows())
            if (row)
                channels.emplace_back(row.get());
        // Every channel of the model is tried; one that yields no transmit message for this port
        // tests false and is passed over.
        for (const kelm::GuardedPtr<Channel>& channel : channels)
            if (const CanTransmitMsg message(channel, port); message)
                addTransmitMessage(message);
    }

    void addTransmitMessage(const CanTransmitMsg& source)
    {
        const std::uint32_t canId = source.canId();
        sdb::dbc::Message& message = m_network->addMessage();
        message.setId(dbcMessageId(canId));
        message.setDlc(source.dlc());
        const std::string name = dbcIdentifier(source.name());
        // The fallback applies only to a message without a name. A name made wholly of characters
        // a DBC name cannot hold turns into underscores and is kept.
        message.setName(name.empty() ? defaultFrameName(canId) : name);
        message.setCycleTime(source.ratePeriodMs());
        message.setTransmitter(m_node);
        setFrameFormat(message, source.isCanFd(), (canId & CanIdentifier::ExtendedMark) != 0);
        // Classic frames have no data phase with its own bit rate, so the attribute is set on CAN
        // FD messages only, and a port without them gets no definition for it.
        if (source.isCanFd())
            setBitRateSwitch(*m_database, message, source.isBaudRateSwitch());
        const std::uint16_t count = source.signalCount();
        for (std::uint16_t i = 0; i < count; ++i) {
            const CanTransmitSignal signal = source.signalAt(i);
            if (std::optional<sdb::dbc::SignalInfo> info = transmitSignal(signal))
                addSignal(message, std::move(*info), canTransmitSignalName(signal), canTransmitSignalUnits(signal));
        }
    }

    // None for a byte position whose start bit the file cannot hold.
    std::optional<sdb::dbc::SignalInfo> transmitSignal(const CanTransmitSignal& signal) const
    {
        // The position counts bytes. A little-endian signal starts at bit 0 of its first byte and
        // a big-endian one at bit 7, as DBC names the most significant bit there: position 2 gives
        // 16 or 23.
        const std::uint32_t startBit =
            std::uint32_t{canTransmitSignalPosition(signal)} * 8 + (isCanTransmitSignalBigEndian(signal) ? 7 : 0);
        // The last byte position that fits is 8191, with the start bits 65528 and 65535.
        if (startBit > std::numeric_limits<std::uint16_t>::max())
            return std::nullopt;
        sdb::dbc::SignalInfo info;
        info.name = dbcIdentifier(canTransmitSignalName(signal));
        info.startBit = static_cast<std::uint16_t>(startBit);
        info.length = static_cast<std::uint16_t>(8 * canTransmitSignalSize(signal));
        info.bigEndian = isCanTransmitSignalBigEndian(signal);
        info.isSigned = isCanTransmitSignalSigned(signal);
        info.valueType = canTransmitDbcValueType(signal);
        info.unit = canTransmitSignalUnitsText(signal).toUtf8();
        const double m = canTransmitSignalMultiplier(signal);
        const double o = canTransmitSignalOffset(signal);
        info.factor = m;
        info.offset = o;
        // The source channel may be missing or have no sensor; the signal's own factor and offset
        // then stand as set above.
        const kelm::GuardedPtr<Channel> source = canTransmitSignalSource(signal);
        const kelm::RCPtr<SetupItem> sensor = source ? source->sensorItem() : nullptr;
        if (sensor) {
            const double cm = channelMultiplier(sensor);
            const double co = channelOffset(sensor);
            // The signal has no scaling of its own, so that of the channel's sensor is exported as
            // it is.
            if (m == 1.0 && o == 0.0) {
                info.factor = cm;
                info.offset = co;
            } else if (!(cm == 1.0 && co == 0.0)) {
                // Both scalings are joined into one, the channel's first and the signal's on its
                // result: (cm * x + co) * m + o. With cm 0.5, co -40, m 2 and o 5 the factor is 1
                // and the offset is 5 - 80 = -75.
                info.factor = cm * m;
                info.offset = co * m + o;
            }
        }
        addValueDescriptions(info, sensor);
        return info;
    }

    // The attributes belong to the stored signal, so the info is set on a new signal of the
    // message first and the attributes follow. Receive and transmit signals both pass through
    // here.
    void addSignal(sdb::dbc::Message& message, sdb::dbc::SignalInfo info, const kelm::String& label,
                   const kelm::units::UnitID& units)
    {
        sdb::dbc::Signal& signal = message.addSignal();
        signal.setInfo(info);
        // Keeps the name as the user typed it, because the identifier in the info loses detail:
        // "A-B" and "A B" both become "A_B".
        setSignalAttribute(*m_database, signal, "GenSigLabel", AttributeType::String,
                           AttributeValue::fromString(label.toUtf8()));
        setSignalAttribute(*m_database, signal, "kelm_units", AttributeType::String,
                           AttributeValue::fromString(units.toString().toUtf8()));
    }

    // The message must hold at least one signal, as the index is the count less one; the caller
    // has just added one.
    static sdb::dbc::Signal& lastSignal(sdb::dbc::Message& message) { return message.signalAt(message.signalCount() - 1); }

    SetupModel& m_setup;
    ExportCANSelection m_selection;
    std::unique_ptr<Database> m_database;
    // Points into the database and is not owned here; it stays valid as long as the database
    // lives, also after build() has handed that out.
    sdb::dbc::Network* m_network = nullptr;
    std::string m_node;
};

kelm::String errnoText(int error)
{
    return kelm::String::fromUtf8(std::strerror(error));
}

} // namespace

std::unique_ptr<sdb::dbc::Database> buildCanSignalDatabase(SetupModel& setup, const ExportCANSelection& selection)
{
    return DatabaseBuilder(setup, selection).build();
}

kelm::String exportDbcFile(const kelm::String& path, const sdb::dbc::Database& database)
{
    sdb::dbc::ExportText text;
    // Prepares the text that write() takes as its input, so it has to run first.
    database.createForExport(text);
    std::ostringstream stream;
    if (!database.write(text, stream))
        return kelm::translate(L"The DBC text could not be written");
    const std::string bytes = stream.str();
    // The result is an error number, 0 for success, so the branch is entered only on failure.
    if (const int error = kelm::writeFileAtomically(path, bytes.data(), bytes.size()))
        return errnoText(error);
    return {};
}

kelm::String exportCanToDbc(const kelm::String& path, SetupModel& setup, const ExportCANSelection& selection)
{
    // A selection that matches no CAN port is not an error: the file is still written, with the
    // network and its node but without messages.
    const std::unique_ptr<sdb::dbc::Database> database = buildCanSignalDatabase(setup, selection);
    return exportDbcFile(path, *database);
}

// Works through the text one character at a time and looks at the first character of the result at
// the end: "2nd Gear" becomes "_2nd_Gear" and "Oil-Temp" becomes "Oil_Temp".
std::string dbcIdentifier(const kelm::String& text)
{
    std::string name;
    name.reserve(text.length());
    for (const wchar_t c : text.ToStdWstring()) {
        if (isAsciiAlnum(c) || c == L'_')
            name += static_cast<char>(c);
        else
            // A character beyond the 16-bit range is two code units of the stored text.
            name.append(static_cast<std::uint32_t>(c) > 0xFFFF ? 2 : 1, '_');
    }
    if (!name.empty() && name.front() >= '0' && name.front() <= '9')
        name.insert(name.begin(), '_');
    return name;
}

std::string defaultFrameName(std::uint32_t canId)
{
    const bool extended = (canId & CanIdentifier::ExtendedMark) != 0;
    char digits[16];
    // The widths keep the two kinds apart by name: 0x123 gives "Frame_123", and the extended
    // identifier 0x20000123 gives "Frame_00000123". The mark itself is masked off before printing.
    std::snprintf(digits, sizeof digits, extended ? "%08X" : "%03X",
                  static_cast<unsigned>(canId & CanIdentifier::ExtendedMask));
    return std::string("Frame_") + digits;
}

std::uint32_t dbcMessageId(std::uint32_t canId)
{
    // For example 0x20000123 becomes 0x80000123, while the standard identifier 0x123 stays as it
    // is.
    return (canId & CanIdentifier::ExtendedMask) | ((canId & CanIdentifier::ExtendedMark) != 0 ? DbcExtendedMark : 0);
}

std::uint8_t canTransmitDbcValueType(const CanTransmitSignal& signal)
{
    // The size is in bytes and the rule wants bits: a float of 4 bytes gives 32 and so 1, one of 8
    // bytes gives 64 and so 2.
    return valueTypeByLength(isCanTransmitSignalFloat(signal), 8u * canTransmitSignalSize(signal));
}
