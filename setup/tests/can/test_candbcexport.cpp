// The DBC export of a port: the database built from receive signals and transmit messages
// (grouping, protected signals, names, identifiers, layout, scaling, value texts, attributes)
// and the file written from it, read back by the signal database's reader.
#include "can/setup_candbcexport.h"

#include "can/test_canfixture.h"

#include "can/setup_cantransmit.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "sensors/setup_sensorsettingstables.h"

#include "sdb_database.h"
#include "sdb_dbcreader.h"
#include "storage_bitstring.h"

#include "testsupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using ::testing::ElementsAre;
using ::testing::Pair;

namespace {

// Fixture that fills a setup with receive signals and transmit messages, builds the DBC database
// of one port from them and offers short readers for what the tests compare.
class CanDbcExportTest : public CanSetupTest
{
protected:
    CanDbcExportTest()
    {
        // Two port items, so that both ports own their signals.
        edit([&] {
            const kelm::RCPtr<SetupGroup> ports = setupItem().childGroup(TID_CONNECTION, true);
            // Adds just what is lacking, so port items that the setup already has are kept.
            while (ports->size() < 2)
                ports->insertAt(ports->size());
        });
    }

    // Adds a receive signal with the given identifier word and name. Bit 29 of the word marks an
    // extended identifier, so 0x20000123 means extended 0x123. The returned signal still refers to
    // the setup: tests change it in later edits, and the export sees the changes.
    CanSetupSignal receive(std::uint32_t identifier, const char* name, int port = 0)
    {
        return edit([&] {
            CanSetupSignal signal = newSignal(port);
            signal.setCanId(identifier);
            signal.channel()->unifiedChannel()->setName(kelm::String::fromUtf8(name));
            return signal;
        });
    }

    void protect(const CanSetupSignal& signal)
    {
        // This single protected value is enough for the export to treat the signal as protected
        // and leave it out of its message.
        edit([&] { signal.sourceItem()->insertValueT(VID_PROTECTED_CAN_DBC_LENGTH, std::uint8_t{16}); });
    }

    // Makes a channel that a transmit signal can use as its source. The multiplier and offset go
    // to the channel's sensor, separate from those of the transmit signal, so the tests can check
    // how the export combines the two.
    kelm::GuardedPtr<Channel> source(const char* name, double multiplier = 1.0, double offset = 0.0)
    {
        const kelm::RCPtr<SetupItem> item = edit([&] { return output(name); });
        // The pending node events are delivered before the model is asked for the channel of the
        // item just made.
        model().flushNodeEvents();
        const kelm::GuardedPtr<Channel> channel(model().unifiedChannelOfItem(item).get());
        edit([&] {
            const kelm::RCPtr<SetupItem> sensor = channel->sensorItem();
            sensor->insertValueT(VID_MULTIPLIER, multiplier);
            sensor->insertValueT(VID_OFFSET, offset);
        });
        return channel;
    }

    // A text sensor on the channel, two entries sharing one mask.
    void makeTextSensor(SetupChannel& channel)
    {
        // The sensor type is set first, because the mapping below is written into the sensor item
        // that the channel has afterwards.
        edit([&] { channel.setSensorType(TID_BIT_STRING); });
        BitStringMapping mapping;
        // This mask needs 33 bits. The export keeps the low 32, so it becomes the DBC value 1 for
        // Off and for Idle.
        mapping.addItem({0, 0x100000001ULL, kelm::String(L"Off")});
        mapping.addItem({1, 2, kelm::String(L"Low")});
        mapping.addItem({2, 0x100000001ULL, kelm::String(L"Idle")});
        writeStorageFormThroughSetup(*channel.sensorItem(), TID_GROUP,
                                     [&](OB5_Item copy) { writeBitStringMapping(mapping, copy); });
    }

    // The position counts bytes, not bits: a 16-bit Intel type at position 2 is exported with
    // start bit 16.
    CanTransmitSignal transmitSignal(const CanTransmitMsg& message, std::uint16_t type, std::uint16_t position)
    {
        const CanTransmitSignal signal = createCanTransmitSignal(message, -1);
        setCanTransmitSignalType(signal, type);
        setCanTransmitSignalPosition(signal, position);
        return signal;
    }

    // The caller owns the database. A test that keeps a reference to a network or message has to
    // hold the database in a variable; a call inside one expression is enough when just copied
    // names come out of it.
    std::unique_ptr<sdb::dbc::Database> build(int port, ExportCANSelection::Direction direction)
    {
        return buildCanSignalDatabase(model(), ExportCANSelection{static_cast<std::uint32_t>(port), direction});
    }

    // Copies the names in the order of the network, so that the tests can check the order of
    // messages along with their names.
    static std::vector<std::string> messageNames(const sdb::dbc::Network& network)
    {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < network.messageCount(); ++i)
            names.push_back(network.messageAt(i).name());
        return names;
    }

    static std::string attributeText(const sdb::dbc::AttributeValues& values, const char* name)
    {
        const sdb::dbc::AttributeEntry* entry = values.findNamed(name);
        // The marker tells a missing attribute from one that is present with an empty text.
        return entry ? entry->value.text : std::string("<none>");
    }

    static std::int64_t attributeNumber(const sdb::dbc::AttributeValues& values, const char* name)
    {
        const sdb::dbc::AttributeEntry* entry = values.findNamed(name);
        // Here -1 stands for a missing attribute, as a receive message's absent cycle time shows.
        return entry ? entry->value.number : -1;
    }
};

} // namespace

TEST(CanDbcNames, IdentifiersAndFrameNamesAreValidDbc)
{
    struct Row
    {
        const wchar_t* text;
        const char* identifier;
    };
    // A character that DBC names do not allow becomes an underscore, so the space and bracket in
    // "Temp (C" give two. A leading digit stays and gets an underscore before it. U+1F600 gives
    // two underscores, one for each of its UTF-16 code units. An empty text stays empty.
    for (const Row& row : {Row{L"Engine Data 1", "Engine_Data_1"}, Row{L"Oil Temp (C)", "Oil_Temp__C_"},
                           Row{L"1st Gear", "_1st_Gear"}, Row{L"\u00d6ldruck", "_ldruck"}, Row{L"a_b", "a_b"},
                           Row{L"\U0001F600x", "__x"}, Row{L"", ""}})
        EXPECT_EQ(dbcIdentifier(kelm::String(row.text)), row.identifier) << row.identifier;

    // The extended flag is not part of the name; it selects eight hex digits where a standard
    // identifier gets three, padded with zeros.
    EXPECT_EQ(defaultFrameName(0x20000123), "Frame_00000123");
    EXPECT_EQ(defaultFrameName(0x1A), "Frame_01A");
    EXPECT_EQ(defaultFrameName(0x1A0), "Frame_1A0");
    EXPECT_EQ(defaultFrameName(0x3FFFFFFF), "Frame_1FFFFFFF");
    // The flag moves from bit 29 to bit 31, where the DBC format marks extended identifiers, and
    // the low 29 bits stay. 0xFFFFFFFF therefore gives 0x1FFFFFFF | 0x80000000 = 0x9FFFFFFF.
    EXPECT_EQ(dbcMessageId(0x20000123), 0x80000123u);
    EXPECT_EQ(dbcMessageId(0x1A), 0x1Au);
    EXPECT_EQ(dbcMessageId(0xFFFFFFFF), 0x9FFFFFFFu);
}

TEST_F(CanDbcExportTest, ReceiveGroupsBecomeMessagesFromTheirFirstSignal)
{
    // The first signal of extended identifier 0x123 is a protected CAN FD one and the second is
    // plain. The message must take its frame data from the first and its visible signal from the
    // second.
    CanSetupSignal hidden = receive(0x20000123, "Hidden");
    edit([&] { hidden.setCanFdMode(true); });
    protect(hidden);
    receive(0x20000123, "Engine Data 1");
    // The sole signal of identifier 0x1A is protected, so no message may appear for it.
    protect(receive(0x1A, "Locked"));
    CanSetupSignal oil = receive(0x1A0, "Oil Temp (C)");
    edit([&] {
        oil.setInitialValue(12.5);
        oil.setMultiplier(0.1);
        oil.setOffset(-40);
    });
    // Has the same identifier as Oil but sits on the other port, so it must not join that message.
    receive(0x1A0, "Other port", 1);

    const auto database = build(0, ExportCANSelection::Receive);
    ASSERT_EQ(database->networkCount(), 1u);
    const sdb::dbc::Network& network = database->networkAt(0);
    EXPECT_EQ(network.name(), model().displayDefinition().name + " CAN1");
    ASSERT_EQ(network.nodeCount(), 1u);
    const std::string node = network.nodeAt(0).name();
    EXPECT_EQ(node, dbcIdentifier(kelm::String::fromUtf8(model().displayDefinition().name)));
    // nodeNames holds the same single node that the network lists.
    EXPECT_THAT(network.nodeNames, ElementsAre(node));
    ASSERT_THAT(messageNames(network), ElementsAre("Frame_00000123", "Frame_1A0"));

    // The protected first signal gives identifier, length and frame format.
    const sdb::dbc::Message& extended = network.messageAt(0);
    EXPECT_EQ(extended.id(), 0x80000123u);
    // 64 bytes follow from the CAN FD mode of the hidden signal, while the message without that
    // mode has 8.
    EXPECT_EQ(extended.dlc(), 64);
    EXPECT_EQ(attributeText(extended.attributes(), "VFrameFormat"), "ExtendedCAN_FD");
    // A received message names no transmitter, and it has no cycle time attribute either.
    EXPECT_EQ(extended.transmitter(), "");
    EXPECT_EQ(attributeNumber(extended.attributes(), "GenMsgCycleTime"), -1);
    ASSERT_EQ(extended.signalCount(), 1u);
    // Just the plain signal is listed, under its name in DBC form.
    EXPECT_EQ(extended.signalAt(0).info().name, "Engine_Data_1");

    const sdb::dbc::Message& standard = network.messageAt(1);
    EXPECT_EQ(standard.id(), 0x1A0u);
    EXPECT_EQ(standard.dlc(), 8);
    EXPECT_EQ(attributeText(standard.attributes(), "VFrameFormat"), "StandardCAN");
    ASSERT_EQ(standard.signalCount(), 1u);
    const sdb::dbc::Signal& signal = standard.signalAt(0);
    EXPECT_EQ(signal.info().name, "Oil_Temp__C_");
    // The identifier has lost the spaces and brackets, so the label attribute keeps the name as
    // the user sees it.
    EXPECT_EQ(attributeText(signal.attributes(), "GenSigLabel"), "Oil Temp (C)");
    EXPECT_EQ(signal.attributes().findNamed("GenSigStartValue")->value.real(), 12.5);
    EXPECT_EQ(attributeText(signal.attributes(), "kelm_units"), oil.units().toString().toUtf8());
    // The network's own node is the receiver of the signal.
    EXPECT_THAT(signal.info().receivers, ElementsAre(node));
    EXPECT_EQ(signal.info().startBit, oil.dbcStartBit());
    EXPECT_EQ(signal.info().length, 16);
    EXPECT_TRUE(signal.info().bigEndian);
    EXPECT_EQ(signal.info().factor, 0.1);
    EXPECT_EQ(signal.info().offset, -40);
    EXPECT_EQ(signal.info().valueType, 0);
    // No start value was set on this signal, so the attribute is absent rather than 0.
    EXPECT_EQ(extended.signalAt(0).attributes().findNamed("GenSigStartValue"), nullptr);

    // The other port holds its own signal; a port beyond the ports holds nothing.
    EXPECT_THAT(messageNames(build(1, ExportCANSelection::Receive)->networkAt(0)), ElementsAre("Frame_1A0"));
    // Even a port that does not exist gives a database with one network, so callers can use
    // networkAt(0) without asking first.
    EXPECT_EQ(build(5, ExportCANSelection::All)->networkAt(0).messageCount(), 0u);
}

TEST_F(CanDbcExportTest, ReceiveSignalsCarryTheirLayoutMultiplexingAndValueTexts)
{
    CanSetupSignal mux = receive(0x300, "Mux");
    CanSetupSignal data = receive(0x300, "Data");
    CanSetupSignal real = receive(0x300, "Real");
    edit([&] {
        // False means Intel order, as the check of bigEndian below shows. Data is not switched and
        // stays Motorola.
        mux.setByteOrder(false);
        mux.setStartBit(0);
        mux.setBitLength(8);
        // Mode 1 makes the signal the multiplexer; mode 2, used for Data, makes it multiplexed
        // under the value given, here 3.
        mux.setMultiplexMode(1, 0);
        data.setStartBit(8);
        data.setBitLength(12);
        data.setMultiplexMode(2, 3);
        real.setByteOrder(false);
        real.setDataType(2);
        real.setStartBit(16);
        real.setBitLength(32);
    });
    makeTextSensor(*data.channel());

    const auto database = build(0, ExportCANSelection::All);
    ASSERT_EQ(database->networkAt(0).messageCount(), 1u);
    const sdb::dbc::Message& message = database->networkAt(0).messageAt(0);
    ASSERT_EQ(message.signalCount(), 3u);
    const sdb::dbc::SignalInfo& muxInfo = message.signalAt(0).info();
    EXPECT_TRUE(muxInfo.isMultiplexer);
    EXPECT_FALSE(muxInfo.isMultiplexed);
    EXPECT_FALSE(muxInfo.bigEndian);
    EXPECT_EQ(muxInfo.startBit, 0);
    const sdb::dbc::SignalInfo& dataInfo = message.signalAt(1).info();
    EXPECT_TRUE(dataInfo.isMultiplexed);
    EXPECT_EQ(dataInfo.multiplexValue, 3u);
    // The setup stores the least significant bit, DBC wants the most significant one. From bit 8
    // the signal fills the 8 bits of byte 1 and then bits 0 to 3 of byte 0, so its top bit is 3.
    EXPECT_EQ(dataInfo.startBit, 3) << "a 12-bit Motorola signal stored at 8";
    // The descriptions keep the order and the repeats of the mapping, with the 33-bit masks cut to
    // 1.
    EXPECT_THAT(dataInfo.valueDescriptions, ElementsAre(Pair(1, "Off"), Pair(2, "Low"), Pair(1, "Idle")));
    // The table has one text for each value: Idle comes after Off under value 1 and replaces it.
    EXPECT_THAT(dataInfo.valueTable, ElementsAre(Pair(1, "Idle"), Pair(2, "Low")));
    // Data type 2 in the setup is value type 1 in the DBC database, a 32-bit float.
    EXPECT_EQ(message.signalAt(2).info().valueType, 1);
}

TEST_F(CanDbcExportTest, TransmitMessagesFollowTheirSignalsTypesAndScaling)
{
    const kelm::GuardedPtr<Channel> plain = source("Plain");
    const kelm::GuardedPtr<Channel> scaled = source("Scaled", 0.1, -40);
    const CanTransmitMsg engine = createCanTransmitMessage(model(), {}, 0);
    setCanTransmitMessageName(engine, kelm::String(L"Engine Data 1"));
    setCanTransmitMessageRate(engine, 16);
    setCanTransmitMessageId(engine, 0x20000123);
    setCanTransmitMessageFd(engine, true);
    setCanTransmitMessageBrs(engine, false);
    // A length of 12 bytes exists in CAN FD only, and the message was switched to it above.
    setCanTransmitMessageDlc(engine, 12);

    // These two signals have no source. They show the same 16 bits at byte 2 in both byte orders.
    const CanTransmitSignal bigEndian = transmitSignal(engine, 6, 2);
    const CanTransmitSignal littleEndian = transmitSignal(engine, 7, 2);
    const CanTransmitSignal overPlain = transmitSignal(engine, 0, 0);
    setCanTransmitSignalSource(overPlain, plain);
    setCanTransmitSignalMultiplier(overPlain, 2);
    setCanTransmitSignalOffset(overPlain, 5);
    const CanTransmitSignal overScaled = transmitSignal(engine, 34, 0);
    setCanTransmitSignalSource(overScaled, scaled);
    setCanTransmitSignalMultiplier(overScaled, 2);
    setCanTransmitSignalOffset(overScaled, 5);
    // This signal has no multiplier or offset set, so its exported scaling comes from the source's
    // sensor alone.
    const CanTransmitSignal unscaledOverScaled = transmitSignal(engine, 35, 0);
    setCanTransmitSignalSource(unscaledOverScaled, scaled);

    const CanTransmitMsg unnamed = createCanTransmitMessage(model(), {}, 0);
    // The name is emptied directly on the item, so the export has to fall back on a name made from
    // the identifier, Frame_100.
    edit([&] { unnamed.item()->setString(VID_NAME, kelm::String()); });
    setCanTransmitMessageRate(unnamed, 17);
    // Belongs to port 1 and must not turn up in the database of port 0.
    createCanTransmitMessage(model(), {}, 1);
    model().flushNodeEvents();

    const auto database = build(0, ExportCANSelection::Transmit);
    const sdb::dbc::Network& network = database->networkAt(0);
    ASSERT_THAT(messageNames(network), ElementsAre("Engine_Data_1", "Frame_100"));
    const sdb::dbc::Message& message = network.messageAt(0);
    EXPECT_EQ(message.id(), 0x80000123u);
    EXPECT_EQ(message.dlc(), 12);
    // Rate 16 is exported as a cycle time of 300000. Rate 17, on the other message, gives 0.
    EXPECT_EQ(message.cycleTime(), 300000);
    EXPECT_EQ(message.transmitter(), network.nodeAt(0).name());
    EXPECT_EQ(attributeText(message.attributes(), "VFrameFormat"), "ExtendedCAN_FD");
    // The bit rate switch is written for a CAN FD message even when it is off. The classic message
    // below has no such attribute.
    EXPECT_EQ(attributeText(message.attributes(), "CANFD_BRS"), "0");
    EXPECT_EQ(network.messageAt(1).cycleTime(), 0);
    EXPECT_EQ(attributeText(network.messageAt(1).attributes(), "CANFD_BRS"), "<none>");

    ASSERT_EQ(message.signalCount(), 5u);
    struct Row
    {
        std::uint16_t startBit;
        std::uint16_t length;
        bool bigEndian;
        std::uint8_t valueType;
        double factor;
        double offset;
    };
    // Motorola start bits name the top bit of the first byte: position 2 gives 2 * 8 + 7 = 23,
    // position 0 gives 7. The scaling of signal and sensor is combined: factor 0.1 * 2 = 0.2 and
    // offset -40 * 2 + 5 = -75. Without scaling of its own, the last signal shows the sensor's 0.1
    // and -40.
    const Row rows[] = {
        {23, 16, true, 0, 1, 0}, {16, 16, false, 0, 1, 0}, {0, 64, false, 2, 2, 5},
        {7, 32, true, 1, 0.2, -75}, {7, 8, true, 0, 0.1, -40},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const sdb::dbc::SignalInfo& info = message.signalAt(i).info();
        EXPECT_EQ(info.startBit, rows[i].startBit) << i;
        EXPECT_EQ(info.length, rows[i].length) << i;
        EXPECT_EQ(info.bigEndian, rows[i].bigEndian) << i;
        EXPECT_EQ(info.valueType, rows[i].valueType) << i;
        // Compared with a tolerance of a few units in the last place, as products such as 0.1 * 2
        // may be rounded.
        EXPECT_DOUBLE_EQ(info.factor, rows[i].factor) << i;
        EXPECT_DOUBLE_EQ(info.offset, rows[i].offset) << i;
        EXPECT_FALSE(info.isMultiplexer || info.isMultiplexed) << i;
    }
    // With no source set, the signal is named after its type; the third signal takes the name of
    // its channel.
    EXPECT_EQ(message.signalAt(0).info().name, "Unsigned_Int16_BE");
    EXPECT_EQ(message.signalAt(2).info().name, "Plain");
    EXPECT_EQ(attributeText(message.signalAt(4).attributes(), "GenSigLabel"), "Boolean (8 bit)");
    EXPECT_EQ(canTransmitDbcValueType(overPlain), 2);
    EXPECT_EQ(canTransmitDbcValueType(overScaled), 1);
    EXPECT_EQ(canTransmitDbcValueType(bigEndian), 0);
    // The handle itself is not needed again: the signal it stands for is checked through the
    // second row above.
    static_cast<void>(littleEndian);
}

TEST_F(CanDbcExportTest, AllPutsReceiveMessagesFirst)
{
    // The transmit message is made before the receive signal, so the order expected below cannot
    // come from the order of creation.
    const CanTransmitMsg message = createCanTransmitMessage(model(), {}, 0);
    receive(0x1A0, "Oil");
    static_cast<void>(message);
    EXPECT_THAT(messageNames(build(0, ExportCANSelection::All)->networkAt(0)), ElementsAre("Frame_1A0", "CAN_Tx1_1"));
    EXPECT_THAT(messageNames(build(0, ExportCANSelection::Receive)->networkAt(0)), ElementsAre("Frame_1A0"));
    EXPECT_THAT(messageNames(build(0, ExportCANSelection::Transmit)->networkAt(0)), ElementsAre("CAN_Tx1_1"));
}

TEST_F(CanDbcExportTest, TheWrittenFileReadsBackAndAFailedWriteLeavesTheTarget)
{
    receive(0x20000123, "Engine Data 1");
    createCanTransmitMessage(model(), {}, 0);
    const std::filesystem::path target = tempDir() / "port.dbc";
    // An empty text means success; otherwise the returned text holds the reason.
    ASSERT_EQ(exportCanToDbc(kelm::String(target.wstring()), model(), {0, ExportCANSelection::All}).toUtf8(), "");

    std::ifstream file(target);
    std::ostringstream text;
    text << file.rdbuf();
    sdb::dbc::Database read;
    // The reader gets a pointer and a length, so the text is held in a named string that lives
    // through the call.
    const std::string bytes = text.str();
    ASSERT_TRUE(sdb::dbc::readDatabase(read, bytes.data(), bytes.size(), "port.dbc", sdb::dbc::Encodings{}));
    ASSERT_EQ(read.networkCount(), 1u);
    EXPECT_THAT(messageNames(read.networkAt(0)), ElementsAre("Frame_00000123", "CAN_Tx1_1"));
    // The extended flag survives the way through the file.
    EXPECT_EQ(read.networkAt(0).messageAt(0).id(), 0x80000123u);

    // A missing folder: the reason comes back and nothing is made.
    const std::filesystem::path missing = tempDir() / "none" / "port.dbc";
    EXPECT_NE(exportCanToDbc(kelm::String(missing.wstring()), model(), {0, ExportCANSelection::All}).toUtf8(), "");
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));

    // A read-only folder keeps what its file held.
    if (::geteuid() != 0) {
        const std::filesystem::path locked = tempDir() / "locked";
        std::filesystem::create_directory(locked);
        std::ofstream(locked / "port.dbc") << "old";
        // Read and execute still allow the folder to be listed and its file opened, but no entry
        // can be created, renamed or removed in it.
        std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_NE(exportCanToDbc(kelm::String((locked / "port.dbc").wstring()), model(), {0, ExportCANSelection::All})
                      .toUtf8(),
                  "");
        // Write permission comes back before the checks, so that the folder can be cleaned up
        // afterwards even if one of them fails.
        std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
        std::ifstream old(locked / "port.dbc");
        std::string content;
        old >> content;
        EXPECT_EQ(content, "old");
        // The one entry is port.dbc itself: the failed export left no partial file beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(locked), std::filesystem::directory_iterator()), 1);
    }
}

namespace {

// The lines tests/tools/dbc_reference.py prints for a message database: one per signal,
// sorted, then the count line.
std::vector<std::string> referenceLines(const sdb::dbc::Database& database)
{
    std::vector<std::string> lines;
    std::size_t messages = 0;
    std::size_t signals = 0;
    char number[64];
    const auto general = [&number](double value) {
        // Six significant digits give factor and offset a fixed textual form, so that equal
        // numbers compare as equal strings. The buffer is reused, hence the copy returned.
        std::snprintf(number, sizeof number, "%.6g", value);
        return std::string(number);
    };
    for (std::size_t n = 0; n < database.networkCount(); ++n) {
        const sdb::dbc::Network& network = database.networkAt(n);
        // The totals are advanced together with the loop indexes but are not reset, so they run on
        // over all messages and networks.
        for (std::size_t m = 0; m < network.messageCount(); ++m, ++messages) {
            const sdb::dbc::Message& message = network.messageAt(m);
            for (std::size_t s = 0; s < message.signalCount(); ++s, ++signals) {
                const sdb::dbc::SignalInfo& info = message.signalAt(s).info();
                // The multiplexer is tested first: M marks it, a number is the value a multiplexed
                // signal belongs to, and a dash means neither.
                const std::string role = info.isMultiplexer   ? "M"
                                         : info.isMultiplexed ? std::to_string(info.multiplexValue)
                                                              : "-";
                // The identifier is printed without its flag in bit 31, which shows as x for
                // extended or s for standard: 0x80000123 becomes 291 and x.
                lines.push_back(std::to_string(message.id() & 0x1FFFFFFF) + "\t" +
                                ((message.id() & 0x80000000) != 0 ? "x" : "s") + "\t" + message.name() + "\t" +
                                std::to_string(message.dlc()) + "\t" + info.name + "\t" +
                                std::to_string(info.startBit) + "\t" + std::to_string(info.length) + "\t" +
                                (info.bigEndian ? "motorola" : "intel") + "\t" +
                                (info.isSigned ? "signed" : "unsigned") + "\t" + general(info.factor) + "\t" +
                                general(info.offset) + "\t" + role);
            }
        }
    }
    // The sort compares text, not numbers; canmatrixLines sorts the same way, so the two lists
    // line up. The count line is added afterwards and stays last.
    std::sort(lines.begin(), lines.end());
    lines.push_back("count " + std::to_string(messages) + " " + std::to_string(signals));
    return lines;
}

// What canmatrix reads in the file, in the same form.
std::vector<std::string> canmatrixLines(const std::filesystem::path& file)
{
    // The single quotes keep paths with spaces together in the shell. What the script writes to
    // its error stream is dropped, so a failure shows through the exit status.
    const std::string command =
        std::string(SETUP_PYTHON) + " '" + SETUP_DBC_REFERENCE_SCRIPT + "' '" + file.string() + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    if (pipe) {
        char buffer[4096];
        // fread returns 0 at the end of the output, which ends the loop; a shorter block before
        // that is appended with its true length.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        // pclose waits for the script and returns its status, so a script that fails is reported
        // here along with its command.
        EXPECT_EQ(::pclose(pipe), 0) << command;
    }
    std::vector<std::string> lines;
    std::istringstream stream(out);
    std::string count;
    for (std::string line; std::getline(stream, line);) {
        // The count line is set aside so that sorting cannot move it, and is put back at the end
        // as in referenceLines. If the script printed none, an empty line stands there and the
        // comparison fails.
        if (line.starts_with("count "))
            count = line;
        else
            lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    lines.push_back(count);
    return lines;
}

} // namespace

TEST_F(CanDbcExportTest, CanmatrixReadsTheWrittenPortAsBuilt)
{
    // Multiplexed receive signals on an extended identifier, a CAN FD message, a text sensor.
    CanSetupSignal mux = receive(0x20000123, "Mux");
    CanSetupSignal low = receive(0x20000123, "Low");
    CanSetupSignal high = receive(0x20000123, "High");
    CanSetupSignal fd = receive(0x1A0, "Fast");
    edit([&] {
        mux.setByteOrder(false);
        mux.setStartBit(0);
        mux.setBitLength(8);
        mux.setMultiplexMode(1, 0);
        // Low and High keep the layout they were created with. Under different multiplex values
        // they are never sent together, so they may share bits.
        low.setMultiplexMode(2, 1);
        high.setMultiplexMode(2, 2);
        high.setMultiplier(0.25);
        high.setOffset(-10);
        fd.setCanFdMode(true);
        fd.setStartBit(40);
    });
    makeTextSensor(*low.channel());
    const kelm::GuardedPtr<Channel> scaled = source("Scaled", 0.1, -40);
    const CanTransmitMsg first = createCanTransmitMessage(model(), {}, 0);
    // The first transmit message gets two signals, one with a scaled source and one with just a
    // multiplier of its own.
    setCanTransmitSignalSource(transmitSignal(first, 9, 0), scaled);
    setCanTransmitSignalMultiplier(transmitSignal(first, 33, 2), 2);
    const CanTransmitMsg second = createCanTransmitMessage(model(), {}, 0);
    setCanTransmitMessageId(second, 0x20000456);
    setCanTransmitMessageFd(second, true);
    setCanTransmitMessageDlc(second, 16);
    // Byte 12 lies past the eight bytes of a classic frame, which the 16-byte CAN FD message makes
    // possible.
    transmitSignal(second, 4, 12);
    model().flushNodeEvents();

    const std::filesystem::path target = tempDir() / "fixture.dbc";
    // The database is built once and used twice, for the file and for the expected lines, so a
    // difference can come only from writing or reading the file.
    const auto database = build(0, ExportCANSelection::All);
    ASSERT_EQ(exportDbcFile(kelm::String(target.wstring()), *database).toUtf8(), "");
    const std::vector<std::string> ours = referenceLines(*database);
    // Four messages: the two receive identifiers and the two transmit messages. Their signals are
    // 3 + 1 + 2 + 1 = 7. A fixed number guards against both lists being equally short.
    EXPECT_EQ(ours.back(), "count 4 7");
    EXPECT_EQ(canmatrixLines(target), ours);

    // A port with nothing on it: the network and the node, no message.
    const std::filesystem::path empty = tempDir() / "empty.dbc";
    ASSERT_EQ(exportCanToDbc(kelm::String(empty.wstring()), model(), {1, ExportCANSelection::All}).toUtf8(), "");
    // Without messages the script has just its count line to print.
    EXPECT_THAT(canmatrixLines(empty), ElementsAre("count 0 0"));
    std::ifstream file(empty);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The lines compared above tell nothing about nodes, so the node list, which DBC files
    // introduce with BU_, is looked up in the text itself. Both ports use the same node name.
    EXPECT_NE(text.find("BU_: " + database->networkAt(0).nodeAt(0).name()), std::string::npos) << text;
}
