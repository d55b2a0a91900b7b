// A setup of CAN receive signals and transmit messages with arbitrary stored values (every
// layout, identifier, scaling and type value at its width, names of any bytes): the signal
// database of each direction builds without failing, and its DBC text read back gives the
// same messages, identifiers and signal counts.
#include "fuzz_support.h"

#include "can/setup_candbcexport.h"
#include "can/setup_cansetupsignal.h"
#include "can/setup_cantransmit.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "model/kelm_setupundoscope.h"

#include "sdb_database.h"
#include "sdb_dbcreader.h"
#include "sdb_dbcwriter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t DisplayType = 9;

// The width decides both how many input bytes a value consumes and which integer or floating type
// insertValueT is called with, so an entry's width has to match the type its identifier is stored
// as.
enum class Width { U8, U16, U32, F64 };

struct Value
{
    std::uint16_t vid;
    Width width;
};

// On a receive signal's CAN source.
const Value SourceValues[] = {
    {VID_CAN_OUTPUT, Width::U16},
    {VID_EXT_CAN_OUTPUT, Width::U32},
    {VID_BOOL, Width::U8},
    {VID_CAN_DBC_START_BIT, Width::U8},
    {VID_CAN_DBC_LENGTH, Width::U8},
    {VID_CAN_DBC_DATA_TYPE, Width::U8},
    {VID_CAN_DBC_START_BIT_16, Width::U16},
    {VID_CAN_DBC_LENGTH_16, Width::U16},
    {VID_PROTOCOL_TYPE, Width::U16},
    {VID_CAN_DBC_MULTIPLEXOR, Width::U8},
    {VID_CAN_DBC_MULTIPLEX_INDEX, Width::U32},
    {VID_PROTECTED_CAN_DBC_LENGTH, Width::U8},
    {VID_INITIAL_VALUE_DOUBLE, Width::F64},
};

// On a transmit message.
const Value MessageValues[] = {
    {VID_CAN_OUTPUT, Width::U16},   {VID_EXT_CAN_OUTPUT, Width::U32}, {VID_ABS_RATE, Width::U8},
    {VID_CAN_DLC, Width::U8},       {VID_PROTOCOL_TYPE, Width::U16},  {VID_CANFD_BRS_ENABLED, Width::U8},
    {VID_CAN_PORT, Width::U8},
};

// On a transmit signal, and on the sensors of both.
const Value SignalValues[] = {
    {VID_DATA_SPEC, Width::U16},
    {VID_POS, Width::U16},
    {VID_MULTIPLIER, Width::F64},
    {VID_OFFSET, Width::F64},
};

// Stores up to four values on the item. Each one takes an index into the table first and then as
// many bytes as that entry's width. The same entry can be drawn more than once, and the table must
// not be empty because its size bounds the index. Doubles are taken as raw bits, so NaN and
// infinities occur.
void putValues(fuzz::Input& input, SetupItem& item, std::span<const Value> values)
{
    const std::size_t count = input.below(5);
    for (std::size_t i = 0; i < count; ++i) {
        const Value& value = values[input.below(values.size())];
        switch (value.width) {
        case Width::U8: item.insertValueT(value.vid, input.value<std::uint8_t>()); break;
        case Width::U16: item.insertValueT(value.vid, input.value<std::uint16_t>()); break;
        case Width::U32: item.insertValueT(value.vid, input.value<std::uint32_t>()); break;
        case Width::F64: item.insertValueT(value.vid, input.value<double>()); break;
        }
    }
}

// Turns the input into a setup in a fixed reading order: the receive count, then port, source
// values and sensor values for each receive signal, then the transmit messages. transmitSeed()
// writes bytes for exactly this order, so a read added, removed or moved here changes what the
// seeds mean.
void fill(fuzz::Input& input, SetupModel& setup)
{
    const kelm::SetupUndoScope scope(setup, kelm::String(L"fuzz"));
    const kelm::RCPtr<SetupGroup> ports = setup.setupItem()->childGroup(TID_CONNECTION, true);
    // Ports 0 and 1 are used for the signals and messages below and by the checks afterwards, so
    // both connection groups have to exist first.
    while (ports->size() < 2)
        ports->insertAt(ports->size());
    const std::size_t receive = input.below(6);
    for (std::size_t i = 0; i < receive; ++i) {
        const CanSetupSignal signal = CanSetupSignal::createNamed(setup, CanSetupSignal(), static_cast<int>(input.below(2)));
        // A signal can come without a source or a sensor item. The values of a missing item are
        // then not read from the input either, which moves the bytes that follow up to the next
        // read.
        if (signal.sourceItem())
            putValues(input, *signal.sourceItem(), SourceValues);
        if (signal.sensorItem())
            putValues(input, *signal.sensorItem(), SignalValues);
    }
    const std::size_t transmit = input.below(4);
    for (std::size_t i = 0; i < transmit; ++i) {
        const CanTransmitMsg message = createCanTransmitMessage(setup, {}, static_cast<int>(input.below(2)));
        if (input.flag())
            message.item()->setString(VID_NAME, kelm::String::fromUtf8(input.text(12)));
        const std::size_t signals = input.below(5);
        for (std::size_t s = 0; s < signals; ++s) {
            const CanTransmitSignal signal = createCanTransmitSignal(message, -1);
            putValues(input, *signal.item(), SignalValues);
        }
        // The message's own values are read after those of its signals. They can include
        // VID_CAN_PORT with any byte, so the stored port may differ from the 0 or 1 the message
        // was created with.
        putValues(input, *message.item(), MessageValues);
    }
    // Flushed once everything is stored, while the undo scope is still open, so that pending node
    // events are delivered before the databases are built.
    setup.flushNodeEvents();
}

// Builds the database for one port and direction, writes it as DBC text and reads that text into a
// second, empty database. The two are then compared by position, so the text has to keep the order
// of the messages as well as their number. Only identifiers and signal counts are compared, not
// layouts or scalings.
void checkDirection(SetupModel& setup, std::uint32_t port, ExportCANSelection::Direction direction)
{
    const std::unique_ptr<sdb::dbc::Database> built = buildCanSignalDatabase(setup, {port, direction});
    FUZZ_CHECK(built->networkCount() == 1, "the database has one network");
    const sdb::dbc::Network& network = built->networkAt(0);
    // An empty signal name is caught here, on the built database, before it can show up as a less
    // clear failure when the text is read back.
    for (std::size_t m = 0; m < network.messageCount(); ++m)
        for (std::size_t s = 0; s < network.messageAt(m).signalCount(); ++s)
            FUZZ_CHECK(!network.messageAt(m).signalAt(s).info().name.empty(), "a signal without a name");

    sdb::dbc::ExportText text;
    // The export text is filled first because write() takes it as its source for the stream.
    built->createForExport(text);
    std::ostringstream stream;
    FUZZ_CHECK(built->write(text, stream), "the text could not be written");
    const std::string bytes = stream.str();
    sdb::dbc::Database read;
    FUZZ_CHECK(sdb::dbc::readDatabase(read, bytes.data(), bytes.size(), "export", sdb::dbc::Encodings{}),
               "the written text does not read");
    FUZZ_CHECK(read.networkCount() == 1, "the text reads as one network");
    const sdb::dbc::Network& back = read.networkAt(0);
    // The counts are compared before the loop, since the loop uses the built database's index on
    // both sides.
    FUZZ_CHECK(back.messageCount() == network.messageCount(), "another number of messages: " + fuzz::hex(bytes));
    for (std::size_t m = 0; m < network.messageCount(); ++m) {
        FUZZ_CHECK(back.messageAt(m).id() == network.messageAt(m).id(), "another identifier");
        FUZZ_CHECK(back.messageAt(m).signalCount() == network.messageAt(m).signalCount(), "another signal count");
    }
}

// The bytes fill() reads for no receive signal and the given transmit messages on port 1, each
// with its identifier (extended), rate, DLC and up to four signals of type, position,
// multiplier and offset.
struct SeedSignal
{
    std::uint16_t type;
    std::uint16_t position;
    double multiplier;
    double offset;
};

struct SeedMessage
{
    std::uint32_t extendedId;
    std::uint8_t rate;
    std::uint8_t dlc;
    std::vector<SeedSignal> signals;
};

// Appends the value's bytes in the machine's own order, with no padding or length. The type must
// be trivially copyable, and its size must equal the width fill() reads at that place.
template <class T>
void append(fuzz::Bytes& bytes, T value)
{
    std::uint8_t raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

// A signal takes 25 bytes and a message 15 more. The first GPS message with two signals is thus 15
// + 2 * 25 = 65 bytes, and the three together with the two leading counts are 2 + 65 + 115 + 115 =
// 297. At most three messages fit, because fill() reads their number with below(4).
fuzz::Bytes transmitSeed(const std::vector<SeedMessage>& messages)
{
    fuzz::Bytes bytes{0, static_cast<std::uint8_t>(messages.size())};
    for (const SeedMessage& message : messages) {
        bytes.push_back(1);   // port 1
        bytes.push_back(0);   // the name made by the setup
        // fill() reads the signal count with below(5), so four is the most it can take; further
        // signals are dropped.
        const std::size_t count = std::min<std::size_t>(message.signals.size(), 4);
        bytes.push_back(static_cast<std::uint8_t>(count));
        for (std::size_t s = 0; s < count; ++s) {
            const SeedSignal& signal = message.signals[s];
            // Four values follow, each led by its index in SignalValues: 0 type, 1 position, 2
            // multiplier, 3 offset. Reordering that table changes what these bytes store.
            bytes.push_back(4);
            bytes.push_back(0);
            append(bytes, signal.type);
            bytes.push_back(1);
            append(bytes, signal.position);
            bytes.push_back(2);
            append(bytes, signal.multiplier);
            bytes.push_back(3);
            append(bytes, signal.offset);
        }
        // Four values again, now with indexes into MessageValues: 1 is the extended identifier, 2
        // the rate, 3 the DLC and 6 the port.
        bytes.push_back(4);
        bytes.push_back(1);
        append(bytes, message.extendedId);
        bytes.push_back(2);
        bytes.push_back(message.rate);
        bytes.push_back(3);
        bytes.push_back(message.dlc);
        bytes.push_back(6);
        bytes.push_back(1);
    }
    return bytes;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    // The GPS module messages of the transmit page: position, orientation, date and time.
    const fuzz::Bytes gpsPresets = transmitSeed({
        {0xA0000, 8, 8, {{34, 0, 1.0, 0.0}, {34, 4, 1.0, 0.0}}},
        {0xA0001, 8, 8, {{6, 0, 0.01, 0.0}, {8, 2, 1.0, 0.0}, {6, 4, 0.01, 0.0}, {11, 6, 1.0, 0.0}}},
        {0xA0002, 8, 8, {{11, 0, 1.0, 0.0}, {11, 1, 1.0, 2000.0}, {11, 2, 1.0, 0.0}, {11, 3, 1.0, 0.0}}},
    });
    return {
        gpsPresets,
        // Two receive signals, one protected; one transmit message of two signals.
        {2, 0, 1, 0, 0x60, 0x24, 0, 0, 1, 1, 11, 0x10, 1, 0, 1, 0, 2, 0, 3, 1, 0, 5, 0, 1, 1, 3, 16},
        // An extended CAN FD message, a NaN multiplier, a signal at byte 65535.
        {0, 1, 0, 1, 'E', 2, 2, 1, 0xFF, 0xFF, 2, 0, 0, 0, 0, 0, 0, 0xF8, 0x7F, 2, 4, 0xFF, 0xFF, 0xFF, 0x1F, 4, 2, 0},
        {0},
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The companion is installed once per process, before the first setup is made; later inputs
    // skip the lambda.
    static const bool installed = [] {
        installUnifiedChannelModelCompanion();
        return true;
    }();
    static_cast<void>(installed);
    fuzz::Input input(data, size);
    const std::shared_ptr<SetupModel> setup = newSetupModel(DisplayType);
    fill(input, *setup);
    // One setup serves all six combinations of port and direction, so building a database must not
    // disturb the next one.
    for (std::uint32_t port = 0; port < 2; ++port)
        for (const auto direction : {ExportCANSelection::All, ExportCANSelection::Receive, ExportCANSelection::Transmit})
            checkDirection(*setup, port, direction);
    return 0;
}
