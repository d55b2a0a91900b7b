// The CAN ports of the XML setup file: the port settings by display capability, the three
// forms of a receive signal, identifiers as text, the ViVuR ports, and what the import makes of
// bad input.
#include "xmlsetup/setup_setupxmlarchive.h"

#include "xmlsetup/test_setupxmlfixture.h"

#include "can/setup_canportsettings.h"
#include "can/setup_cansetupsignal.h"
#include "can/setup_vivurm800.h"
#include "catalogue/setup_displaytypes.h"
#include "channels/setup_inputmodifierchain.h"
#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"

#include "base/kelm_exception.h"
#include "units/kelm_units.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// In these tests this type takes the OBDII and ViVuR settings of a port; XmlTestDisplay passes
// over the OBDII mark.
constexpr std::uint16_t ObdiiDisplay = 8;
// Used where a test needs CAN FD signals, a data bit rate or a status identifier on the port.
constexpr std::uint16_t CanFdDisplay = 22;

// Tests work in one of two ways: they build a port section as text and look at the imported setup
// and its report, or they build a setup through its setters and send it through roundTrip.
class SetupXmlCanPorts : public ::testing::Test
{
protected:
    static SetupXmlImportResult import(const std::string& body, std::uint16_t displayType = XmlTestDisplay)
    {
        return setupxml::importSetupXmlText(xmlFile(body, displayType));
    }

    // One port of the index with the channels' bodies.
    static std::string portBody(const std::string& channels, const std::string& settings = "",
                                std::uint32_t index = 0)
    {
        // The index counts from 0, while the report's texts count ports from 1. The settings go
        // between the bit rate and the signals, so the port's mode is known to the import before
        // the first signal is read.
        return "<can_ports><can_port><index>" + std::to_string(index) + "</index><bitrate>500k</bitrate>" + settings +
               "<can_channels>" + channels + "</can_channels></can_port></can_ports>";
    }

    // The form is everything that follows the name, put in as it stands. Nothing is escaped, which
    // lets tests pass broken or nested elements.
    static std::string channelBody(const std::string& name, const std::string& form)
    {
        return "<can_channel><name>" + name + "</name>" + form + "</can_channel>";
    }

    // A name that is not found gives a signal over no channel, so tests that are unsure check
    // sourceItem() before they read values.
    static CanSetupSignal signalNamed(SetupModel& setup, const std::string& name)
    {
        return CanSetupSignal(setup.findChannel(kelm::String::fromUtf8(name), ChannelFilterFlags()));
    }

    // The text from the first "<can_ports" to its end.
    static std::string section(const std::string& text)
    {
        // The opening mark is searched without its ">", so attributes would not hide it. Without a
        // closing mark the result runs to the end of the text; without an opening one it is empty.
        const std::size_t begin = text.find("<can_ports");
        const std::size_t end = text.find("</can_ports>");
        return begin == std::string::npos ? std::string() : text.substr(begin, end - begin);
    }

    // Without the layout's line breaks and indents.
    static std::string compact(std::string text)
    {
        // Lets a test search for neighbouring elements as one string, for example a closing mark
        // directly followed by the next opening one.
        std::erase_if(text, [](char c) { return c == '\n' || c == '\t'; });
        return text;
    }

    static std::size_t count(const std::string& text, const std::string& part)
    {
        std::size_t n = 0;
        // Each search starts one character after the last hit, so overlapping hits would count
        // too. The marks searched for here cannot overlap themselves.
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }

    // X1, then the setup imported from it, then X2 from that: no remark, X2 is X1.
    std::shared_ptr<SetupModel> roundTrip(SetupModel& source)
    {
        const std::string first = exported(source);
        SetupXmlImportResult result = setupxml::importSetupXmlText(first);
        EXPECT_TRUE(result.setup);
        // A function that returns a value cannot use ASSERT, which returns without one. The empty
        // pointer hands the failure to the caller, who stops with an ASSERT of its own.
        if (!result.setup)
            return {};
        EXPECT_THAT(textsOf(result.report), IsEmpty());
        // Only the port sections are compared, so a difference elsewhere in the file does not fail
        // a CAN test.
        const std::string again = section(exported(*result.setup));
        const std::string before = section(first);
        // The form with both ends is needed, as the second text may be the shorter one. The
        // position found is at most the length of either text, so cutting both from 200 characters
        // before it stays within them and shows the same stretch of each.
        const auto differs = std::mismatch(before.begin(), before.end(), again.begin(), again.end());
        const std::size_t at = static_cast<std::size_t>(differs.first - before.begin());
        EXPECT_TRUE(again == before) << "from " << at << ": " << before.substr(at > 200 ? at - 200 : 0, 400)
                                 << "\n----\n" << again.substr(at > 200 ? at - 200 : 0, 400);
        return result.setup;
    }

    // Held for the whole test, so it is in place for the first setup a test makes and for each
    // import after it.
    XmlSetupCompanions m_companions;
};

} // namespace

TEST_F(SetupXmlCanPorts, IdentifiersAreWrittenWithTheirDigitsAndReadByTheirLength)
{
    const std::shared_ptr<SetupModel> setup = newSetupModel(XmlTestDisplay);
    CanSetupSignal standard = CanSetupSignal::createNamed(*setup, CanSetupSignal(), 0);
    // Bit 29, 0x20000000, marks an extended identifier. 0x7F lacks it and is written with three
    // digits as #07F; 0x20000123 has it and is written without the mark but with eight digits,
    // #00000123. The digits alone tell the two kinds apart when the file is read.
    standard.setCanId(0x7F);
    CanSetupSignal extended = CanSetupSignal::createNamed(*setup, CanSetupSignal(), 0);
    extended.setCanId(0x20000123);
    const std::string text = exported(*setup);
    EXPECT_NE(text.find("<id>#07F</id>"), std::string::npos);
    EXPECT_NE(text.find("<id>#00000123</id>"), std::string::npos);

    struct Case
    {
        const char* text;
        std::uint32_t identifier;
        bool valid;
    };
    // Up to three digits make a standard identifier, more make an extended one, so #0123 gives
    // 0x20000123. The value must fit its kind: #FFF is over 0x7FF and #3FFFFFFF over 0x1FFFFFFF.
    // The long row of zeros is valid because only the value counts, not the number of digits.
    // Signs, blanks and "0x" are refused, though some number parsers accept them.
    const Case cases[] = {
        {"#0123", 0x20000123, true}, {"#07F", 0x7F, true},  {"#7ff", 0x7FF, true},   {"#1FFFFFFF", 0x3FFFFFFF, true},
        {"#FFF", 0, false},          {"123", 0, false},     {"#", 0, false},         {"", 0, false},
        {"#0x12", 0, false},         {"#1 2", 0, false},    {"#-12", 0, false},      {"#+12", 0, false},
        {"#123456789", 0, false},    {"#3FFFFFFF", 0, false},
        {"#0000000000000000000000000000000000000012", 0x20000012, true},
    };
    for (const Case& c : cases) {
        const SetupXmlImportResult result =
            import(portBody(channelBody("X", std::string("<id>") + c.text + "</id><bit>0</bit><length>8</length>")));
        ASSERT_TRUE(result.setup) << c.text;
        const std::vector<std::string> texts = textsOf(result.report);
        if (c.valid)
            EXPECT_THAT(texts, IsEmpty()) << c.text;
        else
            EXPECT_THAT(texts, Contains(std::string("Invalid CAN ID ") + c.text + " on channel X"));
        // An invalid identifier does not cost the signal: the channel is still made, and its
        // identifier is 0.
        EXPECT_EQ(signalNamed(*result.setup, "X").canId(), c.identifier) << c.text;
    }
}

TEST_F(SetupXmlCanPorts, PortSettingsAreReadIntoThePortOfTheIndex)
{
    // Without "termination_resistor" the port's termination is switched on.
    SetupXmlImportResult result = import("<can_ports><can_port><index>0</index><bitrate>250k</bitrate></can_port>"
                                         "</can_ports>");
    ASSERT_TRUE(result.setup);
    EXPECT_THAT(textsOf(result.report), IsEmpty());
    CanPortSettings port = canPortsOfSetup(*result.setup).front();
    EXPECT_TRUE(port.terminationResistor());
    EXPECT_EQ(port.bitRateCode(), 6);

    // The number of ports is also the first index past the last one, so the first row below tries
    // the nearest port that does not exist.
    const std::size_t ports = canPortsOfSetup(*result.setup).size();
    struct Case
    {
        std::string body;
        std::string report;
    };
    // The report adds one to the index, and 4294967295 has to become 4294967296, which a 32-bit
    // sum would turn into 0. Bit rates are compared with their case, so "500K" is not "500k", and
    // a missing one is reported like an unknown one.
    const Case cases[] = {
        {"<index>" + std::to_string(ports) + "</index><bitrate>1M</bitrate><can_channels>" +
             channelBody("Lost", "<id>#100</id>") + "</can_channels>",
         "CAN Port " + std::to_string(ports + 1) + " does not exist"},
        {"<index>4294967295</index>", "CAN Port 4294967296 does not exist"},
        {"<index>0</index><bitrate>500K</bitrate>", "Unrecognised bitrate on CAN Port 1"},
        {"<index>0</index><bitrate>?3</bitrate>", "Unrecognised bitrate on CAN Port 1"},
        {"<index>0</index>", "Unrecognised bitrate on CAN Port 1"},
        {"<index>0</index><bitrate>1M</bitrate><can_ports/>", "Unknown element \"can_ports\" in \"can_port\""},
    };
    for (const Case& c : cases) {
        result = import("<can_ports><can_port>" + c.body + "</can_port></can_ports>");
        ASSERT_TRUE(result.setup) << c.body;
        // Contains is used because a row may give further remarks beside the expected one.
        EXPECT_THAT(textsOf(result.report), Contains(c.report)) << c.body;
        // Signals listed under a port that does not exist are dropped with it and not moved to
        // another port.
        EXPECT_FALSE(result.setup->findChannel(L"Lost", ChannelFilterFlags()));
    }
}

TEST_F(SetupXmlCanPorts, AnObdiiMarkIsTheValueAloneAndTheStatusIdentifierTravelsWhereSupported)
{
    const std::shared_ptr<SetupModel> fresh = newSetupModel(ObdiiDisplay);
    // The channels of a fresh setup are counted first, because the mark may set the port's value
    // and nothing else: no signals may come with it.
    const std::size_t channelsBefore = canPortsOfSetup(*fresh).front().channels().size();
    SetupXmlImportResult result = import(portBody("", "<obdii>1</obdii>"), ObdiiDisplay);
    ASSERT_TRUE(result.setup);
    CanPortSettings port = canPortsOfSetup(*result.setup).front();
    EXPECT_EQ(port.item()->storedValueTP<std::uint8_t>(VID_OBDII_PID), 0);
    EXPECT_EQ(port.channels().size(), channelsBefore);

    const std::shared_ptr<SetupModel> status = newSetupModel(CanFdDisplay);
    // The identifier carries the extended mark, so its eight digits and its return as 0x20000456
    // show that the status identifier is written and read by the same rule as a signal's.
    canPortsOfSetup(*status).front().setStatusTxId(0x20000456);
    const std::string text = exported(*status);
    EXPECT_NE(text.find("<can_status_tx_id>#00000456</can_status_tx_id>"), std::string::npos);
    const std::shared_ptr<SetupModel> back = roundTrip(*status);
    ASSERT_TRUE(back);
    EXPECT_EQ(canPortsOfSetup(*back).front().statusTxId(), 0x20000456u);

    // Passed over where the display lacks the capability.
    result = import(portBody("", "<obdii>1</obdii><can_status_tx_id>#123</can_status_tx_id>"));
    ASSERT_TRUE(result.setup);
    // Both settings are dropped without an effect on the port: it is not in OBDII mode, and its
    // status identifier is still the value for none.
    port = canPortsOfSetup(*result.setup).front();
    EXPECT_FALSE(port.isObdiiMode());
    EXPECT_EQ(port.statusTxId(), CanPortSettings::NoCanId);
}

TEST_F(SetupXmlCanPorts, SignalsWhoseNameIsTakenOrThatAreProtectedAreSkipped)
{
    const std::shared_ptr<SetupModel> fresh = newSetupModel(XmlTestDisplay);
    UnifiedChannelModel* model = fresh->unifiedChannelModel();
    ASSERT_TRUE(model);
    ASSERT_GT(model->rowCount(), 0);
    // Taken from the fresh setup itself, so the name is certain to exist in the imported one,
    // whichever channels this display type starts with.
    const std::string taken = model->channelAt(0)->name().toUtf8();

    // A signal marked as predefined whose name already exists is passed over without a remark, as
    // the setup has that channel anyway. The same name without the mark, in the import below, is a
    // conflict and is reported.
    SetupXmlImportResult result = import(portBody("<can_channel predefined=\"1\"><name>" + taken +
                                                  "</name><id>#100</id></can_channel>"));
    ASSERT_TRUE(result.setup);
    EXPECT_THAT(textsOf(result.report), IsEmpty());

    result = import(portBody(channelBody(taken, "<id>#100</id>") + channelBody("Locked", "<protected>1</protected>")));
    ASSERT_TRUE(result.setup);
    EXPECT_THAT(textsOf(result.report), Contains("CAN Signal '" + taken + "': A channel with the same name already exists"));
    EXPECT_THAT(textsOf(result.report), Contains(std::string("Skipped protected CAN channel Locked")));
    EXPECT_FALSE(result.setup->findChannel(L"Locked", ChannelFilterFlags()));

    // A protected signal of the setup is written in its form alone.
    const std::shared_ptr<SetupModel> setup = newSetupModel(XmlTestDisplay);
    CanSetupSignal signal = CanSetupSignal::createNamed(*setup, CanSetupSignal(), 0);
    // This one value is enough to make the signal count as protected for the export.
    signal.sourceItem()->insertValueT(VID_PROTECTED_CAN_DBC_LENGTH, std::uint8_t{8});
    const std::string text = section(exported(*setup));
    // CAN1.1 is the name the first signal on the first port gets at its creation. The record is
    // cut at its own closing mark, so an identifier or output of a later signal cannot disturb the
    // checks for absence.
    const std::size_t at = text.find("<name>CAN1.1</name>");
    ASSERT_NE(at, std::string::npos);
    const std::string record = text.substr(at, text.find("</can_channel>", at) - at);
    EXPECT_NE(record.find("<protected>1</protected>"), std::string::npos);
    EXPECT_EQ(record.find("<id>"), std::string::npos);
    EXPECT_EQ(record.find("<output"), std::string::npos);
}

TEST_F(SetupXmlCanPorts, TheFullFormLeavesOutDefaultsAndReadsItsWords)
{
    const std::shared_ptr<SetupModel> setup = newSetupModel(XmlTestDisplay);
    CanSetupSignal plain = CanSetupSignal::createNamed(*setup, CanSetupSignal(), 0);
    CanSetupSignal rich = CanSetupSignal::createNamed(*setup, CanSetupSignal(), 0);
    rich.setName(L"Rich");
    rich.setDataType(1);
    rich.setSignedScaling(true);
    rich.setMultiplier(0.25);
    rich.setOffset(-40.0);
    rich.setComment(L"Oil temperature");
    rich.setInitialValue(12.5);
    // Delivers the pending changes, so the export sees the signals as the setters left them.
    setup->flushNodeEvents();
    // A source without a byte order reads as big-endian and keeps none.
    plain.sourceItem()->deleteValue(VID_BOOL);
    const std::string text = exported(*setup);
    // The form is the part of the record before its output. The output has elements of its own,
    // among which a name such as units could appear, so it is cut off before the search.
    const std::string plainRecord = text.substr(text.find("<name>CAN1.1</name>"));
    const std::string plainForm = plainRecord.substr(0, plainRecord.find("<output"));
    for (const char* absent : {"<factor>", "<offset>", "<units>", "<comment>", "<endian>", "<signed>", "<can_fd>"})
        EXPECT_EQ(plainForm.find(absent), std::string::npos) << absent;

    const std::shared_ptr<SetupModel> back = roundTrip(*setup);
    ASSERT_TRUE(back);
    const CanSetupSignal plainBack = signalNamed(*back, "CAN1.1");
    EXPECT_EQ(plainBack.multiplier(), 1.0);
    EXPECT_EQ(plainBack.offset(), 0.0);
    EXPECT_TRUE(plainBack.comment().empty());
    EXPECT_TRUE(plainBack.isBigEndian());
    // A missing byte order must stay missing: if the import stored the default, the setup would
    // change although it reads the same.
    EXPECT_FALSE(plainBack.sourceItem()->hasValue(VID_BOOL));
    const CanSetupSignal richBack = signalNamed(*back, "Rich");
    ASSERT_TRUE(richBack.sourceItem());
    EXPECT_EQ(richBack.dataType(), 1);
    EXPECT_TRUE(richBack.signedScaling());
    // 0.25, -40 and 12.5 have exact binary forms, so plain equality is right here.
    EXPECT_EQ(richBack.multiplier(), 0.25);
    EXPECT_EQ(richBack.offset(), -40.0);
    EXPECT_EQ(richBack.comment().toUtf8(), "Oil temperature");
    EXPECT_EQ(richBack.initialValue(), 12.5);

    struct Case
    {
        const char* word;
        std::uint8_t mode;
    };
    // The words are read without regard to case: "index" gives 2 and "Multiplexor" gives 1. An
    // unknown word such as "Foo" gives 0, the same as "off".
    for (const Case c : {Case{"index", 2}, Case{"INDEX", 2}, Case{"Multiplexor", 1}, Case{"off", 0}, Case{"Foo", 0}}) {
        const SetupXmlImportResult result =
            import(portBody(channelBody("M", std::string("<id>#100</id><multiplex_mode>") + c.word +
                                                 "</multiplex_mode><multiplex_index>4294967295</multiplex_index>")));
        ASSERT_TRUE(result.setup) << c.word;
        const CanSetupSignal signal = signalNamed(*result.setup, "M");
        EXPECT_EQ(signal.multiplexMode(), c.mode) << c.word;
        // The index is given in every row but checked only for mode 2, the multiplexed signal. It
        // is the largest 32-bit number, so a signed or narrower step on the way would show.
        if (c.mode == 2) {
            EXPECT_EQ(signal.multiplexValue(), 4294967295u);
        }
    }
}

TEST_F(SetupXmlCanPorts, ObdiiSignalsKeepTheirPidFormAndTheirScaling)
{
    const std::shared_ptr<SetupModel> setup = newSetupModel(ObdiiDisplay);
    CanPortSettings port = canPortsOfSetup(*setup).front();
    // The port is put into OBDII mode before its signals are made, so they are created on a port
    // that already has it.
    port.setObdiiMode(true);
    CanSetupSignal short_ = CanSetupSignal::createNamed(*setup, CanSetupSignal(), 0);
    short_.setName(L"Coolant");
    // Mode 1 keeps its PID in one byte. Mode 0x22, used for the second signal, keeps a 16-bit PID
    // and a size in values of their own.
    short_.sourceItem()->insertValueT(VID_OBDII_MODE, std::uint8_t{1});
    short_.sourceItem()->insertValueT(VID_OBDII_PID, std::uint8_t{0x05});
    // 1/256 is a power of two and has an exact binary form, 0.00390625, so the text in the file
    // must bring back the very same number.
    short_.setMultiplier(1.0 / 256);
    short_.setOffset(-40.0);
    CanSetupSignal wide = CanSetupSignal::createNamed(*setup, CanSetupSignal(), 0);
    wide.setName(L"Fuel");
    wide.sourceItem()->insertValueT(VID_OBDII_MODE, std::uint8_t{0x22});
    wide.sourceItem()->insertValueT(VID_EXTENDED_OBDII_PID, std::uint16_t{0x1234});
    wide.sourceItem()->insertValueT(VID_EXTENDED_OBDII_SIZE, std::uint8_t{2});
    // A rate of zero is a value like another and must come back as 0, not as a default.
    wide.setObdiiRequestRate(0);
    setup->flushNodeEvents();
    const std::shared_ptr<SetupModel> back = roundTrip(*setup);
    ASSERT_TRUE(back);
    const CanSetupSignal coolant = signalNamed(*back, "Coolant");
    EXPECT_EQ(coolant.obdiiMode(), 1);
    EXPECT_EQ(coolant.sourceItem()->storedValueTP<std::uint8_t>(VID_OBDII_PID), 0x05);
    // The short form must not gain the wide PID on its way through the file, or the signal would
    // hold two.
    EXPECT_FALSE(coolant.sourceItem()->hasValue(VID_EXTENDED_OBDII_PID));
    EXPECT_EQ(coolant.multiplier(), 1.0 / 256);
    EXPECT_EQ(coolant.offset(), -40.0);
    const CanSetupSignal fuel = signalNamed(*back, "Fuel");
    EXPECT_EQ(fuel.obdiiMode(), 0x22);
    EXPECT_EQ(fuel.obdiiPid(), 0x1234);
    EXPECT_EQ(fuel.extendedObdiiSize(), 2);
    EXPECT_EQ(fuel.obdiiRequestRate(), 0);

    // A PID too wide for mode 1 is reported, never cut.
    const SetupXmlImportResult result =
        import(portBody(channelBody("Wide", "<mode>1</mode><pid>300</pid>"), "<obdii>1</obdii>"), ObdiiDisplay);
    ASSERT_TRUE(result.setup);
    EXPECT_THAT(textsOf(result.report), Contains(std::string("Invalid OBDII PID 300 on channel Wide")));
    EXPECT_FALSE(signalNamed(*result.setup, "Wide").sourceItem()->hasValue(VID_OBDII_PID));
}

// The OBDII form has no layout, but its channel record and filters travel as the full form's do.
TEST_F(SetupXmlCanPorts, ObdiiSignalsKeepTheirUnitsAndFilters)
{
    const std::shared_ptr<SetupModel> setup = newSetupModel(ObdiiDisplay);
    canPortsOfSetup(*setup).front().setObdiiMode(true);
    CanSetupSignal signal = CanSetupSignal::createNamed(*setup, CanSetupSignal(), 0);
    signal.setName(L"Manifold");
    setup->flushNodeEvents();
    // Written after the rename has been delivered, so that work still pending from the creation
    // and the rename cannot touch the PID.
    signal.sourceItem()->insertValueT(VID_OBDII_PID, std::uint8_t{0x0B});
    signal.setUnits(kelm::units::UnitID(L"Pressure:kPa"));
    signal.setReciprocalScaling(true);
    // Two filters, so that a list cut to its first entry would show. The count is asserted before
    // the round trip, or two empty lists could pass as equal.
    for (int i = 0; i < 2; ++i)
        InputModifierChain(signal.channelItem(), 1).addNewChannel(InputModifierChain::FilterKind, nullptr);
    setup->flushNodeEvents();
    const std::size_t filters = signal.inputModifiers().items().size();
    ASSERT_EQ(filters, 2u);

    const std::shared_ptr<SetupModel> back = roundTrip(*setup);
    ASSERT_TRUE(back);
    const CanSetupSignal manifold = signalNamed(*back, "Manifold");
    ASSERT_TRUE(manifold.sourceItem());
    EXPECT_EQ(manifold.units().toString(), kelm::units::UnitID(L"Pressure:kPa").toString());
    EXPECT_TRUE(manifold.reciprocalScaling());
    EXPECT_EQ(manifold.inputModifiers().items().size(), filters);
    EXPECT_EQ(manifold.obdiiPid(), 0x0B);
}

TEST_F(SetupXmlCanPorts, CanFdSignalsAndTheDataBitRateComeBackExactly)
{
    const std::shared_ptr<SetupModel> setup = newSetupModel(CanFdDisplay);
    CanPortSettings port = canPortsOfSetup(*setup).front();
    port.setDataBitRate(2000000);
    CanSetupSignal signal = CanSetupSignal::createNamed(*setup, CanSetupSignal(), 0);
    // CAN FD is switched on before the position is set, since a start bit of 100 lies beyond the
    // 64 bits of a classic frame. Bits 100 to 163 fit the 512 bits of a CAN FD frame.
    signal.setCanFdMode(true);
    signal.setStartBit(100);
    signal.setBitLength(64);
    const std::shared_ptr<SetupModel> back = roundTrip(*setup);
    ASSERT_TRUE(back);
    EXPECT_EQ(canPortsOfSetup(*back).front().dataBitRate(), 2000000u);
    const CanSetupSignal fd = signalNamed(*back, "CAN1.1");
    EXPECT_TRUE(fd.isCanFd());
    EXPECT_EQ(fd.startBit(), 100);
    EXPECT_EQ(fd.bitLength(), 64);

    const SetupXmlImportResult result =
        import(portBody(channelBody("Plain", "<id>#100</id><bit>100</bit><length>8</length>")), CanFdDisplay);
    ASSERT_TRUE(result.setup);
    const CanSetupSignal plain = signalNamed(*result.setup, "Plain");
    // A display with CAN FD does not make a signal CAN FD: without the element it is a classic
    // one, and its start bit of 100 stops at 63.
    EXPECT_FALSE(plain.isCanFd());
    EXPECT_EQ(plain.startBit(), 63);
}

// A new signal takes the protocol of the port's signal of identifier 0x400; the file's own
// protocol must win over it, both ways.
TEST_F(SetupXmlCanPorts, TheFilesProtocolWinsOverTheProtocolANewSignalTakesFromItsPort)
{
    // The CAN FD signal comes first in the file, so the plain one is made when the port already
    // holds identifier 0x400 with CAN FD. Its missing element must then switch the protocol off.
    const std::string fd = channelBody("Fd", "<id>#400</id><can_fd>1</can_fd><bit>100</bit><length>8</length>");
    const std::string plain = channelBody("Plain", "<id>#400</id><bit>40</bit><length>8</length>");
    const SetupXmlImportResult result = import(portBody(fd + plain), CanFdDisplay);
    ASSERT_TRUE(result.setup);
    EXPECT_THAT(textsOf(result.report), IsEmpty());
    EXPECT_TRUE(signalNamed(*result.setup, "Fd").isCanFd());
    EXPECT_EQ(signalNamed(*result.setup, "Fd").startBit(), 100);
    EXPECT_FALSE(signalNamed(*result.setup, "Plain").isCanFd());

    const std::shared_ptr<SetupModel> setup = newSetupModel(CanFdDisplay);
    CanSetupSignal first = CanSetupSignal::createNamed(*setup, CanSetupSignal(), 0);
    first.setCanFdMode(true);
    first.setStartBit(200);
    CanSetupSignal second = CanSetupSignal::createNamed(*setup, CanSetupSignal(), 0);
    // A condition of the test: the second signal did take CAN FD from the first. Without it,
    // switching it off would change nothing and the round trip would prove nothing.
    ASSERT_TRUE(second.isCanFd());
    second.setCanFdMode(false);
    const std::shared_ptr<SetupModel> back = roundTrip(*setup);
    ASSERT_TRUE(back);
    EXPECT_TRUE(signalNamed(*back, "CAN1.1").isCanFd());
    EXPECT_FALSE(signalNamed(*back, "CAN1.2").isCanFd());
}

TEST_F(SetupXmlCanPorts, AViVuRPortCarriesItsDataSetAndItsOtherSignals)
{
    const std::shared_ptr<SetupModel> setup = newSetupModel(ObdiiDisplay);
    CanPortSettings port = canPortsOfSetup(*setup).front();
    // Sets the data set's number and its identifier in one call; the export writes them as two
    // elements beside the mark.
    port.setM800DataSet(3, 0xE8);
    CanSetupSignal own = CanSetupSignal::createNamed(*setup, CanSetupSignal(), 0);
    own.setName(L"Extra");
    setup->flushNodeEvents();
    const std::string text = compact(section(exported(*setup)));
    EXPECT_NE(text.find("<vivur>1</vivur><vivur_can_id>#0E8</vivur_can_id><dataset>3</dataset><can_channels>"),
              std::string::npos);
    // Only the extra signal is written; those that belong to the data set are covered by its
    // number. The mark is searched with its ">", so the enclosing "<can_channels>" is not counted.
    EXPECT_EQ(count(text, "<can_channel>"), 1u);

    const std::shared_ptr<SetupModel> back = roundTrip(*setup);
    ASSERT_TRUE(back);
    CanPortSettings backPort = canPortsOfSetup(*back).front();
    EXPECT_EQ(backPort.m800DataSetNumber(), 3);
    EXPECT_EQ(backPort.m800CanId(), 0xE8u);
    EXPECT_TRUE(signalNamed(*back, "Extra").sourceItem());

    const SetupXmlImportResult result =
        import("<can_ports><can_port><index>0</index><bitrate>1M</bitrate><vivur>1</vivur>"
               "<vivur_can_id>#100</vivur_can_id><dataset>2</dataset></can_port></can_ports>",
               ObdiiDisplay);
    ASSERT_TRUE(result.setup);
    EXPECT_THAT(textsOf(result.report), Contains(std::string("CAN Port 1: Unknown ViVuR data set 2")));
    // An unknown number leaves the port without a data set, which reads as 0; the report names the
    // number from the file.
    EXPECT_EQ(canPortsOfSetup(*result.setup).front().m800DataSetNumber(), 0);
}

// The data set's identifier is stored in a 16-bit word that holds standard identifiers only:
// any other text is invalid and gives identifier 0, never a different identifier.
TEST_F(SetupXmlCanPorts, AViVuRIdentifierIsReadOnlyInTheStandardForm)
{
    struct Case
    {
        const char* text;
        std::uint32_t identifier;
    };
    // #00000123 and #1FFFFFFF are valid for a signal but not here, as they are extended. #FFF is
    // too large for a standard identifier, and E8 lacks its "#".
    for (const Case c : {Case{"#0E8", 0xE8}, Case{"#7FF", 0x7FF}, Case{"#00000123", 0}, Case{"#1FFFFFFF", 0},
                         Case{"#FFF", 0}, Case{"E8", 0}}) {
        const SetupXmlImportResult result =
            import(std::string("<can_ports><can_port><index>0</index><bitrate>1M</bitrate><vivur>1</vivur>"
                               "<vivur_can_id>") +
                       c.text + "</vivur_can_id><dataset>3</dataset></can_port></can_ports>",
                   ObdiiDisplay);
        ASSERT_TRUE(result.setup) << c.text;
        CanPortSettings port = canPortsOfSetup(*result.setup).front();
        // A bad identifier does not cost the data set: number 3 is set up all the same, with
        // identifier 0.
        EXPECT_EQ(port.m800DataSetNumber(), 3) << c.text;
        EXPECT_EQ(port.m800CanId(), c.identifier) << c.text;
    }
}

TEST_F(SetupXmlCanPorts, BadInputGivesReportEntriesOrTheConversionError)
{
    const std::string fullForm = "<id>#100</id><bit>65535</bit><length>65535</length><dbc_type>double</dbc_type>";
    // Each row aims at one conversion: an index that is no number, negative or one past 32 bits,
    // positions at the 16-bit limit, missing or empty names, a form that does not suit the port's
    // mode, or numbers too wide for a byte.
    const std::vector<std::pair<std::string, std::uint16_t>> bodies = {
        {"<can_ports><can_port><index>x</index></can_port></can_ports>", XmlTestDisplay},
        {"<can_ports><can_port><index>-1</index></can_port></can_ports>", XmlTestDisplay},
        {"<can_ports><can_port><index>4294967296</index></can_port></can_ports>", XmlTestDisplay},
        {portBody(channelBody("A", fullForm)), XmlTestDisplay},
        {portBody(channelBody("", fullForm)), XmlTestDisplay},
        {portBody("<can_channel>" + fullForm + "</can_channel>"), XmlTestDisplay},
        {portBody(channelBody("B", "<mode>1</mode><pid>7</pid>")), XmlTestDisplay},
        {portBody(channelBody("C", fullForm), "<obdii>1</obdii>"), ObdiiDisplay},
        {portBody(channelBody("D", "<mode>300</mode>"), "<obdii>1</obdii>"), ObdiiDisplay},
        {portBody(channelBody("E", fullForm), "<vivur>1</vivur><dataset>3</dataset>"), XmlTestDisplay},
        {portBody(channelBody("F", "<id>#100</id><multiplex_index>4294967296</multiplex_index>")), XmlTestDisplay},
        {portBody(channelBody("G", "<id>#100</id><canmask>256</canmask>")), XmlTestDisplay},
        {"<can_ports><can_port><index>0</index><can_ports><can_port><index>0</index></can_port></can_ports>"
         "</can_port></can_ports>",
         XmlTestDisplay},
    };
    for (const auto& [body, displayType] : bodies) {
        // Declared outside the macro, whose statement has a scope of its own. A setup or a report
        // entry is enough: a failed conversion may end the import without a setup, but not without
        // saying so.
        SetupXmlImportResult result;
        EXPECT_NO_THROW(result = import(body, displayType)) << body;
        EXPECT_TRUE(result.setup || !result.report.empty()) << body;
    }

    // A double fixes its length at 64; a start bit beyond a CAN frame stops at 63.
    const SetupXmlImportResult result = import(portBody(channelBody("A", fullForm)));
    ASSERT_TRUE(result.setup);
    const CanSetupSignal signal = signalNamed(*result.setup, "A");
    // The length of 65535 from the file gives way to the 64 bits that the data type needs, and the
    // start bit of 65535 stops at the last bit of the frame.
    EXPECT_EQ(signal.bitLength(), 64);
    EXPECT_EQ(signal.startBit(), 63);
}

// The port of the file's index takes the signal on every display type, whatever other
// connection items its port group holds.
TEST_F(SetupXmlCanPorts, EveryPortOfEveryDisplayTypeTakesItsSignals)
{
    // Counts the display types that really got to the checks. Types may be skipped below, and
    // without the final comparison the test would pass even if all of them were.
    int tried = 0;
    for (const DisplayTypeEntry& entry : displayTypeTable()) {
        const auto displayType = static_cast<std::uint16_t>(entry.id);
        std::shared_ptr<SetupModel> fresh;
        // Some entries of the table may have no setup that can be made; they are skipped rather
        // than failed.
        try {
            fresh = newSetupModel(displayType);
        } catch (const kelm::Exception&) {
            continue;
        }
        const std::size_t portCount = canPortsOfSetup(*fresh).size();
        if (portCount == 0)
            continue;
        ++tried;
        std::string body = "<can_ports>";
        for (std::size_t index = 0; index < portCount; ++index) {
            // Each port gets a signal named after its index, so a signal put on the wrong port is
            // found by its name.
            const std::string name = "On port " + std::to_string(index);
            body += "<can_port><index>" + std::to_string(index) + "</index><bitrate>250k</bitrate><can_channels>" +
                    channelBody(name, "<id>#123</id><bit>0</bit><length>8</length>") + "</can_channels></can_port>";
        }
        SetupXmlImportResult result;
        ASSERT_NO_THROW(result = import(body + "</can_ports>", displayType)) << entry.model.toUtf8();
        ASSERT_TRUE(result.setup) << entry.model.toUtf8();
        EXPECT_THAT(textsOf(result.report), IsEmpty()) << entry.model.toUtf8();
        // The ports are taken again from the imported setup, as those counted above belong to
        // another one.
        std::vector<CanPortSettings> ports = canPortsOfSetup(*result.setup);
        for (std::size_t index = 0; index < ports.size(); ++index) {
            const std::string name = "On port " + std::to_string(index);
            const kelm::GuardedPtr<Channel> channel = result.setup->findChannel(kelm::String::fromUtf8(name), ChannelFilterFlags());
            ASSERT_TRUE(channel) << entry.model.toUtf8() << " " << name;
            // Finding the channel only shows that it exists somewhere; this shows that it sits on
            // the port of its index.
            EXPECT_TRUE(ports[index].ownsChannel(*channel)) << entry.model.toUtf8() << " " << name;
            EXPECT_EQ(ports[index].bitRateText().toUtf8(), "250k") << entry.model.toUtf8();
        }
    }
    EXPECT_GT(tried, 3);
}

// The file names a signal by its source; the channel takes the name without the source's
// suffixes, the source keeps the file's name, and the export writes that name again. XML
// forbids NUL, but a damaged file may hold one: a name is taken up to it, as the storage keeps
// it, before the channel's base name is made from it, so the channel, its source and the output
// record carry the names a second import gives again.
TEST_F(SetupXmlCanPorts, TheSourceKeepsTheFilesNameAndTheChannelItsBaseName)
{
    struct Case
    {
        std::string name;
        const char* channel;
        const char* source;
    };
    const std::string nuls(8, '\0');
    // The fifth name is given with its length of 12, because a string made from the literal alone
    // would end at the NUL. It is cut to "Sp" before suffixes are looked for, so its " - CAN" is
    // gone and the source is "Sp" too. "Lap_raw" is cut behind its suffix, so the source keeps it
    // and the channel becomes "Lap".
    const Case cases[] = {{"Plain", "Plain", "Plain"},
                          {"Speed - CAN", "Speed", "Speed - CAN"},
                          {"Oil_raw", "Oil", "Oil_raw"},
                          {"D" + nuls, "D", "D"},
                          {std::string("Sp\0eed - CAN", 12), "Sp", "Sp"},
                          {"Lap_raw" + nuls, "Lap", "Lap_raw"}};
    // All names go through one import, so they must also not get in each other's way.
    std::string channels;
    for (const Case& c : cases)
        channels += channelBody(c.name, "<id>#123</id><bit>0</bit><length>8</length>");
    const SetupXmlImportResult result = import(portBody(channels));
    ASSERT_TRUE(result.setup);
    EXPECT_THAT(textsOf(result.report), IsEmpty());
    const std::string first = compact(section(exported(*result.setup)));
    EXPECT_EQ(first.find('\0'), std::string::npos);
    for (const Case& c : cases) {
        const CanSetupSignal signal = signalNamed(*result.setup, c.channel);
        ASSERT_TRUE(signal.channel() && signal.sourceItem()) << c.channel;
        EXPECT_EQ(signal.channel()->name().toUtf8(), c.channel);
        EXPECT_EQ(signal.channelItem()->getString(VID_NAME).toUtf8(), c.channel);
        EXPECT_EQ(signal.sourceItem()->getString(VID_NAME).toUtf8(), c.source);
        // The source's name follows the signal's opening mark directly. The channel's name follows
        // a mark that ends in an attribute, which is the output record, so the two searches do not
        // count each other's hits.
        EXPECT_EQ(count(first, std::string("<can_channel><name>") + c.source + "</name>"), 1u) << c.source;
        EXPECT_EQ(count(first, std::string("\"><name>") + c.channel + "</name>"), 1u) << c.channel;
    }
    roundTrip(*result.setup);
}

// Hostile files a designer never writes: each gives its report entry and no crash.
TEST_F(SetupXmlCanPorts, RepeatedAndNestedElementsGiveTheirReportEntries)
{
    const std::string signal = channelBody("Twice", "<id>#100</id><bit>0</bit><length>8</length>");
    const std::string port = "<can_port><index>0</index><bitrate>500k</bitrate><can_channels>" + signal +
                             "</can_channels></can_port>";
    struct Case
    {
        std::string body;
        std::uint16_t displayType;
        std::string entry;
    };
    // An empty entry means that some remark must come, without fixing its text. The row with "1m"
    // shows that a bit rate in the wrong case is reported, not taken as "1M".
    const std::vector<Case> cases = {
        {"<can_ports>" + port + port + "</can_ports>", XmlTestDisplay,
         "CAN Signal 'Twice': A channel with the same name already exists"},
        {portBody(signal + signal), XmlTestDisplay, "CAN Signal 'Twice': A channel with the same name already exists"},
        {portBody(channelBody("Deep", "<id>#100</id><can_channels>" + signal + "</can_channels>")), XmlTestDisplay,
         ""},
        {"<can_ports><can_port><index>0</index><bitrate>1m</bitrate><vivur>1</vivur><vivur_can_id>#0E8</vivur_can_id>"
         "<dataset>-1</dataset></can_port></can_ports>",
         ObdiiDisplay, "CAN Port 1: Unknown ViVuR data set -1"},
        {"<can_ports><can_port><index>0</index><bitrate>1m</bitrate></can_port></can_ports>", XmlTestDisplay,
         "Unrecognised bitrate on CAN Port 1"},
    };
    for (const Case& c : cases) {
        SetupXmlImportResult result;
        ASSERT_NO_THROW(result = import(c.body, c.displayType)) << c.body;
        ASSERT_TRUE(result.setup) << c.body;
        // Rows with a text look for it among all entries; the row without one only needs the
        // report not to be empty.
        if (!c.entry.empty())
            EXPECT_THAT(textsOf(result.report), Contains(c.entry)) << c.body;
        else
            EXPECT_FALSE(textsOf(result.report).empty()) << c.body;
    }

    // A data set the file names twice on one port: the later one replaces the earlier.
    const std::string dataSet = [](int number) {
        return "<can_port><index>0</index><bitrate>1M</bitrate><vivur>1</vivur><vivur_can_id>#0E8</vivur_can_id>"
               "<dataset>" + std::to_string(number) + "</dataset></can_port>";
    }(3) + std::string("<can_port><index>0</index><bitrate>1M</bitrate><vivur>1</vivur>"
                       "<vivur_can_id>#0E9</vivur_can_id><dataset>1</dataset></can_port>");
    const SetupXmlImportResult result = import("<can_ports>" + dataSet + "</can_ports>", ObdiiDisplay);
    ASSERT_TRUE(result.setup);
    // The replacement happens without a remark, unlike a repeated signal name. Number and
    // identifier both come from the later record, so no mixture of the two is left.
    EXPECT_THAT(textsOf(result.report), IsEmpty());
    CanPortSettings first = canPortsOfSetup(*result.setup).front();
    EXPECT_EQ(first.m800DataSetNumber(), 1);
    EXPECT_EQ(first.m800CanId(), 0xE9u);
}

TEST_F(SetupXmlCanPorts, ManySignalsOnOnePortAreAllRead)
{
    std::string many;
    // All signals share one identifier and differ only in their names, so the name alone keeps
    // them apart.
    for (int n = 0; n < 300; ++n)
        many += channelBody("S" + std::to_string(n), "<id>#100</id>");
    const SetupXmlImportResult big = import(portBody(many));
    ASSERT_TRUE(big.setup);
    // The port of a fresh setup may already hold channels, so the 300 are counted on top of its
    // number.
    EXPECT_EQ(canPortsOfSetup(*big.setup).front().channels().size(),
              canPortsOfSetup(*newSetupModel(XmlTestDisplay)).front().channels().size() + 300);
}

TEST_F(SetupXmlCanPorts, TheImportsOneMultiplexWalkLeavesWhatTheSettersOneByOneLeave)
{
    struct Signal
    {
        const char* name;
        std::uint16_t start;
        std::uint16_t length;
        std::uint8_t mode;
        std::uint32_t value;
    };
    // A multiplexed signal before its message's multiplexors, two multiplexors of one message,
    // and a multiplexed signal of a message without one.
    const Signal signals[] = {{"A", 16, 8, 2, 1}, {"M1", 0, 4, 1, 0}, {"B", 24, 8, 2, 2},
                              {"M2", 40, 6, 1, 0}, {"Lone", 8, 8, 2, 3}};
    std::string body;
    const std::shared_ptr<SetupModel> direct = newSetupModel(XmlTestDisplay);
    for (const Signal& s : signals) {
        const std::string id = std::string(s.name) == "Lone" ? "#101" : "#100";
        body += channelBody(s.name, "<id>" + id + "</id><bit>" + std::to_string(s.start) + "</bit><length>" +
                                        std::to_string(s.length) + "</length><multiplex_mode>" +
                                        (s.mode == 1 ? "Multiplexor" : "Index") + "</multiplex_mode><multiplex_index>" +
                                        std::to_string(s.value) + "</multiplex_index>");
        // The same signals are made in the same order through the setters, as the reference for
        // the import.
        CanSetupSignal signal = CanSetupSignal::createNamed(*direct, CanSetupSignal(), 0);
        signal.setName(kelm::String::fromUtf8(s.name));
        direct->flushNodeEvents();
        // The identifier and the position are set before the mode, so the signal already belongs
        // to its message when its multiplexing is worked out.
        signal.setCanId(id == "#100" ? 0x100 : 0x101);
        signal.setStartBit(s.start);
        signal.setBitLength(s.length);
        signal.setMultiplexMode(s.mode, s.value);
    }
    const SetupXmlImportResult result = import(portBody(body));
    ASSERT_TRUE(result.setup);
    for (const Signal& s : signals) {
        const kelm::RCPtr<SetupItem> imported = signalNamed(*result.setup, s.name).sourceItem();
        const kelm::RCPtr<SetupItem> made = signalNamed(*direct, s.name).sourceItem();
        ASSERT_TRUE(imported && made) << s.name;
        // Only these two values are compared because they are derived from the message's
        // multiplexor and do not stand in the file's record for the multiplexed signal.
        for (const std::uint16_t vid : {std::uint16_t{VID_CAN_MULTIPLEX_START_BIT}, std::uint16_t{VID_CAN_MULTIPLEX_LENGTH}})
            EXPECT_EQ(imported->storedValueTP<std::uint8_t>(vid), made->storedValueTP<std::uint8_t>(vid))
                << s.name << " " << vid;
    }
    const kelm::RCPtr<SetupItem> a = signalNamed(*result.setup, "A").sourceItem();
    // 40 and 6 are the position of M2; M1 has 0 and 4. With two multiplexors in one message the
    // later one counts, also for a signal that came before both.
    EXPECT_EQ(a->storedValueTP<std::uint8_t>(VID_CAN_MULTIPLEX_START_BIT), 40);
    EXPECT_EQ(a->storedValueTP<std::uint8_t>(VID_CAN_MULTIPLEX_LENGTH), 6);
    // Without a multiplexor in its message the value stays absent, which differs from a start bit
    // of 0.
    EXPECT_FALSE(signalNamed(*result.setup, "Lone").sourceItem()->hasValue(VID_CAN_MULTIPLEX_START_BIT));
}

// A new signal's channel, source and sensor are named as the rename of a signal made under the
// port's name leaves them, whether the import names them at their creation or renames them.
// The sensor takes the unique name of the signal's name among the sensors: a sensor of the
// file may hold that name or a numbered one of its family, an earlier signal of the file may
// have taken one, and the port's name the new signal first holds may be of the family itself.
// An output without its sensor leaves the sensor the name of the creation.
TEST_F(SetupXmlCanPorts, ANewSignalsItemsTakeTheNamesOfTheRename)
{
    struct Signal
    {
        const char* name;
        const char* sensor;
    };
    struct Case
    {
        const char* sharedSensors;
        std::vector<Signal> signals;
    };
    // A name that is taken gets the first free number, so Speed becomes Speed.1. A numbered
    // relative is enough: with Speed.2 present, Speed still becomes Speed.1. In the fourth row
    // Speed.1 is used by the first signal, so Speed becomes Speed.2, while Speed.1.1 is free and
    // stays.
    const Case cases[] = {
        {"", {{"Speed", "Speed"}}},
        {"<sensor type=\"Scalar\" name=\"Speed\"/>", {{"Speed", "Speed.1"}}},
        {"<sensor type=\"Scalar\" name=\"Speed.2\"/>", {{"Speed", "Speed.1"}}},
        {"", {{"Speed.1", "Speed.1"}, {"Speed", "Speed.2"}, {"Speed.1.1", "Speed.1.1"}}},
        // The port's first name CAN1.1 counts in the family of CAN1.
        {"", {{"CAN1", "CAN1.2"}, {"CAN1.9", "CAN1.9"}}},
        {"<sensor type=\"Scalar\" name=\"CAN1.1\"/>", {{"Oil", "Oil"}}},
    };
    for (const Case& c : cases) {
        // Records as the export writes them, the filter list in the output and after it, whose
        // reads leave the channel model up to date before the next signal is made; without the
        // output's sensor, which would rename it.
        const auto record = [](const std::string& name) {
            // The filter follows the naming of the export, the signal's name with ":Modifier.1",
            // so the round trip at the end finds nothing to rename.
            const std::string filters = "<filters id=\"1\"><filter type=\"RateFilter\" output_type=\"1\"><name>" + name +
                                        ":Modifier.1</name><modifier_type>1</modifier_type><sensor type=\"RateFilter\" "
                                        "name=\"" + name + ":Modifier.1\"/></filter></filters>";
            return channelBody(name, "<id>#123</id><bit>0</bit><length>8</length><output type=\"Scalar\" "
                                     "output_type=\"1\"><name>" + name + "</name>" + filters + "</output>" + filters);
        };
        // The first signal is made while the port's settings are still pending.
        std::string channels = record("Lead");
        for (const Signal& s : c.signals)
            channels += record(s.name);
        // The shared sensors come before the ports, so their names are already taken when the
        // first signal is made.
        const std::string shared = *c.sharedSensors ? std::string("<shared_sensors>") + c.sharedSensors + "</shared_sensors>" : "";
        const SetupXmlImportResult result = import(shared + portBody(channels));
        ASSERT_TRUE(result.setup) << c.signals.front().name;
        EXPECT_THAT(textsOf(result.report), IsEmpty());
        for (const Signal& s : c.signals) {
            const CanSetupSignal signal = signalNamed(*result.setup, s.name);
            ASSERT_TRUE(signal.channel() && signal.sourceItem() && signal.sensorItem()) << s.name;
            // Channel and source take the file's name unchanged; only the sensor may get a number,
            // because its name has to be unique among the sensors.
            EXPECT_EQ(signal.channelItem()->getString(VID_NAME).toUtf8(), s.name);
            EXPECT_EQ(signal.sourceItem()->getString(VID_NAME).toUtf8(), s.name);
            EXPECT_EQ(signal.sensorItem()->getString(VID_NAME).toUtf8(), s.sensor) << s.name;
        }
        roundTrip(*result.setup);
    }
}

// A signal's filter list is written twice, at the end of its channel record and after it: the
// two are the same elements for every signal, whatever list the signal before it had.
TEST_F(SetupXmlCanPorts, EachSignalsSecondFilterListIsItsFirst)
{
    const std::shared_ptr<SetupModel> setup = newSetupModel(XmlTestDisplay);
    // The order covers each change that could carry a list over: from two filters to none, from
    // none to one, from three to none, and none twice in a row.
    const std::vector<int> filterCounts{2, 0, 1, 3, 0, 0, 1};
    for (std::size_t n = 0; n < filterCounts.size(); ++n) {
        CanSetupSignal signal = CanSetupSignal::createNamed(*setup, CanSetupSignal(), 0);
        signal.setName(kelm::String::fromUtf8("Signal " + std::to_string(n)));
        // The rename is delivered before the filters are added, so they are named after the
        // signal's final name.
        setup->flushNodeEvents();
        for (int i = 0; i < filterCounts[n]; ++i)
            InputModifierChain(signal.channelItem(), 1).addNewChannel(InputModifierChain::FilterKind, nullptr);
        setup->flushNodeEvents();
    }
    const std::string text = compact(section(exported(*setup)));
    std::size_t at = 0;
    for (std::size_t n = 0; n < filterCounts.size(); ++n) {
        // The search goes on from the end of the last record, so record n is the signal made as
        // number n, which the check of its name confirms.
        const std::size_t begin = text.find("<can_channel>", at);
        const std::size_t end = text.find("</can_channel>", begin);
        ASSERT_NE(end, std::string::npos) << n;
        const std::string signal = text.substr(begin, end - begin);
        at = end;
        EXPECT_NE(signal.find("<name>Signal " + std::to_string(n) + "</name>"), std::string::npos) << signal;
        const std::size_t outputEnd = signal.find("</output>");
        ASSERT_NE(outputEnd, std::string::npos) << signal;
        // 9 is the length of "</output>", so this is all that follows the output within the
        // signal's record: the second list, or nothing.
        const std::string after = signal.substr(outputEnd + 9);
        if (filterCounts[n] == 0) {
            // Looks at the whole record, so a list taken over from the signal before is found in
            // either place.
            EXPECT_EQ(signal.find("<filters"), std::string::npos) << signal;
            continue;
        }
        // The list is the output's last element, the same bytes.
        ASSERT_GE(outputEnd, after.size()) << signal;
        EXPECT_EQ(after.rfind("<filters id=\"1\">", 0), 0u) << signal;
        // The text just before the output's closing mark must equal the second list. The check
        // above makes sure that the output is long enough, or the subtraction would wrap around to
        // a huge position.
        EXPECT_EQ(signal.substr(outputEnd - after.size(), after.size()), after) << signal;
        const std::string own = "Signal " + std::to_string(n) + ":Modifier.";
        // The last number must be there and the next one must not: three filters give Modifier.3
        // but no Modifier.4. The "<" behind the number keeps 1 from matching a longer number such
        // as 10.
        EXPECT_NE(after.find(own + std::to_string(filterCounts[n]) + "<"), std::string::npos) << signal;
        EXPECT_EQ(after.find(own + std::to_string(filterCounts[n] + 1) + "<"), std::string::npos) << signal;
    }
    ASSERT_TRUE(roundTrip(*setup));
}
