// The CAN checks over setups built in memory: the regulated identifier ranges of one display
// type, the reserved identifiers of the others with their frame kinds, the multiplex repair,
// the data bit rate of the ports, and the transmit signals' data format and length.
#include "checks/test_checksfixture.h"

#include "can/setup_canportsettings.h"
#include "can/setup_cansetupsignal.h"
#include "can/setup_cantransmit.h"
#include "catalogue/setup_displaydefinition.h"
#include "document/setup_setupversion.h"

#include "text/kelm_texthelpers.h"

#include "storage_ids.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Creates CAN sources and transmit messages in the open setup and reads the results back by their
// text. The tests follow one path: build items inside quietly(), run the checks, then look for the
// reported texts and the repaired values.
class CheckCanTest : public ChecksTest
{
protected:
    // The display's capabilities as a row needs them; the definition is the setup model's own.
    DisplayDefinition& display() { return const_cast<DisplayDefinition&>(setup().displayDefinition()); }

    // The name is written to the item directly, so that the reports can be matched against the
    // very text the test passed in.
    CanSetupSignal source(const std::string& name, std::uint32_t identifier)
    {
        return edit([&] {
            CanSetupSignal signal = CanSetupSignal::createNamed(setup(), CanSetupSignal(), 0);
            signal.setCanId(identifier);
            signal.sourceItem()->setString(VID_NAME, kelm::String::fromUtf8(name));
            return signal;
        });
    }

    // The source names the identifier errors name, each once.
    std::vector<std::string> reportedSources(const std::string& part)
    {
        // Names are collected as reported, without merging, so a source reported twice appears
        // twice and fails the exact comparisons.
        std::vector<std::string> names;
        for (const std::string& text : containing(part)) {
            // Takes what stands between the first two quotes. In "'InRange' CAN ID" they are at 0
            // and 8, so seven characters from index 1 are copied. A text without quotes would come
            // back whole.
            const std::size_t open = text.find('\'');
            names.push_back(text.substr(open + 1, text.find('\'', open + 1) - open - 1));
        }
        return names;
    }

    // A transmit message of the channel on port 0: its item with a TID_CAN_OUTPUT_SSR sensor.
    kelm::RCPtr<SetupItem> transmitMessage(const std::string& name)
    {
        const kelm::RCPtr<SetupItem> message = bareOutput(name);
        wire(message, 65, sensor(name + " sensor", TID_CAN_OUTPUT_SSR));
        return message;
    }

    // Writes format, position, multiplier and offset, so the check finds nothing to complete in
    // such a signal. A null input leaves reference 1 unset.
    kelm::RCPtr<SetupItem> transmitSignal(const kelm::RCPtr<SetupItem>& message, std::uint16_t position,
                                          std::uint16_t dataSpec, const kelm::RCPtr<SetupItem>& input)
    {
        const kelm::RCPtr<SetupItem> signal = child(message, TID_GROUP);
        edit([&] {
            signal->insertValueT<std::uint16_t>(VID_DATA_SPEC, dataSpec);
            signal->insertValueT<std::uint16_t>(VID_POS, position);
            signal->insertValueT<double>(VID_MULTIPLIER, 1.0);
            signal->insertValueT<double>(VID_OFFSET, 0.0);
            if (input)
                signal->setReference(1, VID_NAME, *input);
        });
        return signal;
    }
};

TEST_F(CheckCanTest, TheRegulatedDisplayAllowsOnlyItsRanges)
{
    open(newSetupModel(7));
    struct Row
    {
        const char* name;
        std::uint32_t id;
        bool reported;
    };
    // Standard identifiers pass from 0x400 to 0x4FF, both ends included. The bit 0x20000000 marks
    // an extended frame, of which only 0x103 passes. Ext400 is therefore reported although its
    // number lies in the standard range.
    const Row rows[] = {
        {"Below", 0x3FF, true},          {"First", 0x400, false},       {"Last", 0x4FF, false},
        {"Above", 0x500, true},          {"None", 0, true},             {"Ext103", 0x20000103, false},
        {"Ext104", 0x20000104, true},    {"Ext400", 0x20000400, true},
    };
    std::vector<std::string> expected;
    quietly([&] {
        for (const Row& row : rows) {
            source(row.name, row.id);
            if (row.reported)
                expected.push_back(row.name);
        }
        return 0;
    });
    // Predefined sources are bound as well.
    quietly([&] { return put(source("Predefined", 0x300).sourceItem(), VID_PREDEFINED, std::uint8_t{1}), 0; });
    // 0x300 lies outside the range. On this display the predefined mark does not exempt a source,
    // unlike with the reserved identifiers in the next test.
    expected.push_back("Predefined");
    checks().runChecks();
    std::vector<std::string> reported = reportedSources("allowed by regulations");
    EXPECT_THAT(reported, ::testing::UnorderedElementsAreArray(expected));
    // One each for Ext104 and Ext400; the standard identifiers that are refused do not get this
    // text.
    EXPECT_THAT(containing("Extended CAN ID is not in the range 0x103-0x103"), ::testing::SizeIs(2));
}

TEST_F(CheckCanTest, ReservedIdentifiersMatchByRangeOrExactlyWithTheirFrameKind)
{
    // Each pair is first and last identifier, both included. The pairs are set on the definition
    // of the open setup, so they must be in place before the checks run.
    display().reservedCanIdRanges = {
        {0x100, 0x1FF},                 // a standard range
        {0x20000300, 0x20000300},       // one extended identifier
        {0x500, 0x400},                 // last below first: the one identifier 0x500
    };
    // Two sources share only the number of a reserved identifier: 0x20000150 is extended while its
    // range is standard, and 0x300 is standard while the reserved one is extended. 0x450 shows
    // that the reversed pair does not span the numbers between its ends.
    quietly([&] {
        source("InRange", 0x150);
        source("RangeEnd", 0x1FF);
        source("ExtendedInRangeNumbers", 0x20000150);
        source("ExactExtended", 0x20000300);
        source("StandardOfExtended", 0x300);
        source("Exact500", 0x500);
        source("Between", 0x450);
        source("Outside", 0x200);
        // In the reserved range but predefined, so it is missing from the names expected below.
        put(source("PredefinedInRange", 0x160).sourceItem(), VID_PREDEFINED, std::uint8_t{1});
        return 0;
    });
    checks().runChecks();
    EXPECT_THAT(reportedSources("may not be configured on this display"),
                UnorderedElementsAre("InRange", "RangeEnd", "ExactExtended", "Exact500"));
    const std::vector<std::string> texts = containing("'InRange' CAN ID");
    ASSERT_EQ(texts.size(), 1u);
    // In the notation the user chose for CAN identifiers.
    const std::string shown = kelm::formatCanId(0x150, canIdFormatFlags()).toUtf8();
    EXPECT_NE(texts.front().find("CAN ID " + shown + " may"), std::string::npos) << texts.front();
}

TEST_F(CheckCanTest, AMultiplexedSourceGetsItsMultiplexorPositionOnce)
{
    // The multiplexor takes four bits from bit 8. The multiplexed source made next has the same
    // identifier, 0x123, and these two numbers are what the check should copy to it.
    const CanSetupSignal mux = quietly([&] {
        CanSetupSignal made = source("Mux", 0x123);
        edit([&] {
            made.setStartBit(8);
            made.setBitLength(4);
            made.setMultiplexMode(1, 0);
        });
        return made;
    });
    const CanSetupSignal muxed = quietly([&] {
        CanSetupSignal made = source("Muxed", 0x123);
        edit([&] { made.setMultiplexMode(2, 1); });
        // As an older writer left it: without the copy of the multiplexor's position.
        edit([&] {
            made.sourceItem()->deleteValue(VID_CAN_MULTIPLEX_START_BIT);
            made.sourceItem()->deleteValue(VID_CAN_MULTIPLEX_LENGTH);
        });
        return made;
    });
    // Without this, values still present from setMultiplexMode() would let the test pass with no
    // repair made.
    ASSERT_FALSE(muxed.sourceItem()->hasValue(VID_CAN_MULTIPLEX_START_BIT));
    checks().runChecks();
    std::uint8_t start = 0;
    std::uint8_t length = 0;
    EXPECT_TRUE(muxed.sourceItem()->getValueTP(VID_CAN_MULTIPLEX_START_BIT, start));
    EXPECT_TRUE(muxed.sourceItem()->getValueTP(VID_CAN_MULTIPLEX_LENGTH, length));
    EXPECT_EQ(start, 8);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(count("Fixed multiplex setup on CAN source 'Muxed'"), 1u);
    // Taken after the repair: a second run that wrote the position again would raise the revision.
    const std::int64_t revision = setup().revision();
    checks().runChecks();
    EXPECT_EQ(setup().revision(), revision);
    // The multiplexor only has to exist in the setup; the cast marks the variable as used.
    static_cast<void>(mux);
}

TEST_F(CheckCanTest, TheDataBitRateMayNotFallBelowTheBitRate)
{
    const std::string error = "CAN Port 1: Data Bit Rate should match or exceed Bit Rate.";
    struct Row
    {
        std::uint16_t displayType;
        std::uint32_t dataBitRate;
        bool reported;
    };
    // Display type 21 has a data phase, type 9 none.
    for (const Row& each : {Row{21, 250000, true}, Row{21, 0, false}, Row{21, 500000, false}, Row{21, 1000000, false},
                            Row{9, 250000, false}}) {
        // Every case gets a new setup, so no port settings carry over from the one before.
        open(newSetupModel(each.displayType));
        quietly([&] {
            // The port may have no item yet, in which case one is added under the channels.
            kelm::RCPtr<SetupItem> port = canPortItem(setup(), 0);
            if (!port)
                port = child(kelm::RCPtr<SetupItem>(&channels()), TID_CONNECTION);
            edit([&] {
                CanPortSettings settings(port);
                // A failure here leaves only the inner lambda, which may use ASSERT because it
                // returns nothing.
                ASSERT_TRUE(settings.setBitRateText(kelm::String(L"500k")));
                settings.setDataBitRate(each.dataBitRate);
            });
            return 0;
        });
        checks().runChecks();
        // 500k is 500000 bits per second. 250000 is below it and reported, 500000 is equal and
        // accepted, and 0 is not reported. Without a data phase even 250000 passes.
        EXPECT_EQ(row(error) != nullptr, each.reported) << each.displayType << " " << each.dataBitRate;
    }
}

TEST_F(CheckCanTest, TransmitSignalsAreCompletedOnceAndHeldToTheMessageLength)
{
    const kelm::RCPtr<SetupItem> input = quietly([&] { return channel("Oil P"); });
    const kelm::RCPtr<SetupItem> message = quietly([&] { return transmitMessage("Engine"); });
    // Data format code 6 is two bytes long: at 6 the last byte is 7, at 7 it is 8.
    const kelm::RCPtr<SetupItem> fits = quietly([&] { return transmitSignal(message, 6, 6, input); });
    const kelm::RCPtr<SetupItem> beyond = quietly([&] { return transmitSignal(message, 7, 6, input); });
    // Has neither values nor an input, so it gets both the repair and the error about the missing
    // channel.
    const kelm::RCPtr<SetupItem> bare = quietly([&] { return child(message, TID_GROUP); });
    // Makes sure that the output counts as a transmit message; otherwise its signals would not be
    // examined as such.
    ASSERT_NE(canTransmitMessage(setup().channelOf(message), 0), nullptr);
    checks().runChecks();

    EXPECT_THAT(containing("exceeds DLC"), ElementsAre("CAN transmit signal exceeds DLC on message 'Engine', channel Oil P"));
    EXPECT_EQ(count("Fixed CAN transmit signal data format on message 'Engine', channel "), 1u);
    EXPECT_EQ(row("CAN transmit signal does not have an input channel, even special values such as 'version' require an "
                  "input channel to be specified even if its value is unused.  Message 'Engine', channel ")
                  ->location.item,
              bare);
    // Both variables start at values other than the expected 11 and 0, so a match means that they
    // were read from the item.
    std::uint16_t dataFormat = 0;
    std::uint16_t position = 99;
    EXPECT_TRUE(bare->getValueTP(VID_DATA_SPEC, dataFormat));
    EXPECT_TRUE(bare->getValueTP(VID_POS, position));
    // Code 11 is one byte long, so at position 0 the completed signal covers byte 0 and stays
    // within the message.
    EXPECT_EQ(dataFormat, 11);
    EXPECT_EQ(position, 0);
    EXPECT_TRUE(bare->hasValue(VID_MULTIPLIER));
    EXPECT_TRUE(bare->hasValue(VID_OFFSET));

    const std::int64_t revision = setup().revision();
    // Drops the results of the first run, so that the empty list below speaks for the second run
    // alone.
    checks().clear();
    checks().runChecks();
    EXPECT_EQ(setup().revision(), revision) << "the repair is made once";
    EXPECT_THAT(containing("Fixed CAN transmit"), IsEmpty());
    static_cast<void>(fits);
    static_cast<void>(beyond);
}

TEST(CanTransmitLengths, EachDataFormatCodeHasItsByteLength)
{
    struct Row
    {
        std::uint16_t code;
        std::uint16_t bytes;
    };
    // Codes without a length give 0 and do not fail, up to the largest 16-bit value, 65535.
    for (const Row& row : {Row{0, 8}, Row{1, 4}, Row{6, 2}, Row{11, 1}, Row{18, 5}, Row{23, 3}, Row{27, 0}, Row{44, 0},
                           Row{50, 0}, Row{65535, 0}})
        EXPECT_EQ(dataSpecByteLength(row.code), row.bytes) << row.code;
}
