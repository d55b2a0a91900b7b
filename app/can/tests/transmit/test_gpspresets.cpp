// The GPS module presets over a new setup of a display with the internal receiver: the three
// messages with their signals as one undo step, the name clash on the shown port only, a
// source channel the setup lacks, and the undo of the whole preset.
#include "transmit/can_gpspresets.h"

#include "transmit/test_transmitfixture.h"

#include "channels/setup_channel.h"
#include "logging/setup_loggersetup.h"

#include "base/kelm_stringarg.h"
#include "core/kelm_command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

// Runs addGpsPresets against a live setup model and checks what lands in the setup tree and in the
// undo history. add() passes a name lookup bound to one port and flushes the node events before it
// returns the result. Both that lookup and the tests read messages back through messagesOn(),
// which walks the tree anew at each call, so a rename or removal counts at the next add(). Ports
// are zero-based in calls but one-based in texts: port 1 gives "Tx2" and "Port 2".
class GpsPresetsTest : public CanTransmitFixture
{
protected:
    // The base constructor has already set up CanFdDisplay; this call replaces the display type
    // and clears the undo history again, so a test starts at undo position 0.
    GpsPresetsTest() { useDisplayWithPorts(GpsDisplay); }

    // The messages of a port by name, as the page's rows would answer.
    std::function<bool(const std::string&)> namesOn(int port)
    {
        // Captures the fixture pointer, so the returned function must not outlive the test object.
        return [this, port](const std::string& name) {
            for (const CanTransmitMsg& message : messagesOn(port))
                if (message.name().toUtf8() == name)
                    return true;
            return false;
        };
    }

    std::vector<CanTransmitMsg> messagesOn(int port)
    {
        std::vector<CanTransmitMsg> found;
        // Walks the output items of the whole setup; an item is kept only if its wrapper, built
        // for the asked port, converts to true. The result keeps tree order, which the tests that
        // index into it rely on.
        for (std::int32_t i = 0; i < setupItem().childCount(TID_OUTPUT); ++i)
            if (CanTransmitMsg message(setupItem().childAt(TID_OUTPUT, i), port); message)
                found.push_back(message);
        return found;
    }

    GpsPresetResult add(int port)
    {
        GpsPresetResult result = addGpsPresets(model(), port, kelm::String(L"Port %0").arg(port + 1), namesOn(port));
        model().flushNodeEvents();
        return result;
    }
};

} // namespace

TEST_F(GpsPresetsTest, TheTablesHoldThreeMessagesAndThirteenSignals)
{
    ASSERT_EQ(gpsPresetMessages().size(), 3u);
    ASSERT_EQ(gpsPresetSignals().size(), 13u);
    std::set<std::uint16_t> dateTimeBytes;
    // The set would swallow a repeated position, so seven distinct bytes also show that no two
    // date and time signals start at the same one.
    for (const GpsPresetSignal& preset : gpsPresetSignals())
        if (preset.message == 2)
            dateTimeBytes.insert(preset.position);
    EXPECT_EQ(dateTimeBytes, (std::set<std::uint16_t>{0, 1, 2, 3, 5, 6, 7})) << "byte 4 stays empty";
    EXPECT_EQ(gpsPresetMessageNames(1),
              (std::vector<std::string>{"GPSi Position Tx2", "GPSi Orientation Tx2", "GPSi Date Time Tx2"}));
    EXPECT_EQ(gpsPresetClashText("GPSi Position Tx2").toUtf8(), "\"GPSi Position Tx2\" already exists");
}

TEST_F(GpsPresetsTest, OnPortTwoTheThreeMessagesComeAsOneStep)
{
    ASSERT_TRUE(model().displayDefinition().hasUbloxGPS);
    const GpsPresetResult result = add(1);
    ASSERT_TRUE(result.clash.empty());
    ASSERT_EQ(result.messages.size(), 3u);
    EXPECT_EQ(m_history.undoPosition(), 1u) << "one step";
    EXPECT_EQ(m_history.entryCommand(0)->text().toUtf8(), "Add GPSi to CAN transmit on Port 2");

    const struct
    {
        const char* name;
        std::uint32_t id;
        // The counts add up to the table's size: 2 + 4 + 7 = 13.
        int signals;
    } expected[] = {{"GPSi Position Tx2", 0x200A0000, 2}, {"GPSi Orientation Tx2", 0x200A0001, 4},
                    {"GPSi Date Time Tx2", 0x200A0002, 7}};
    for (std::size_t m = 0; m < 3; ++m) {
        const CanTransmitMsg& message = result.messages[m];
        SCOPED_TRACE(expected[m].name);
        EXPECT_EQ(message.name().toUtf8(), expected[m].name);
        EXPECT_EQ(message.port(), 1);
        EXPECT_EQ(message.canId(), expected[m].id);
        EXPECT_EQ(logRateText(message.rateCode()).toUtf8(), "2Hz");
        EXPECT_EQ(message.dlc(), 8);
        EXPECT_EQ(message.signalCount(), expected[m].signals);
    }
    const CanTransmitSignal speed = result.messages[1].signalAt(0);
    // rfind with start 0 can match only at the beginning, so this is a prefix test; whatever
    // follows the channel's base name is accepted.
    EXPECT_EQ(canTransmitSignalSourceName(speed).toUtf8().rfind("GPSi_Speed", 0), 0u);
    EXPECT_EQ(canTransmitSignalType(speed), 6);
    EXPECT_DOUBLE_EQ(canTransmitSignalMultiplier(speed), 0.01);
    EXPECT_EQ(canTransmitSignalUnits(speed).toString().toUtf8(), "speed:mph");
    const CanTransmitSignal year = result.messages[2].signalAt(1);
    EXPECT_EQ(canTransmitSignalPosition(year), 1);
    EXPECT_DOUBLE_EQ(canTransmitSignalOffset(year), 2000.0);
    EXPECT_FALSE(hasCanTransmitSignalUnits(year));
    // Index and byte part here: signal 4 sits at byte 5, because byte 4 is skipped.
    EXPECT_EQ(canTransmitSignalPosition(result.messages[2].signalAt(4)), 5) << "the hours after the empty byte";

    m_history.undo();
    model().flushNodeEvents();
    EXPECT_TRUE(messagesOn(1).empty()) << "one undo removes all three";
}

TEST_F(GpsPresetsTest, ANameOnTheShownPortRefusesTheWholePreset)
{
    ASSERT_TRUE(add(1).clash.empty());
    // Resets the position to 0, so that the check below proves the refused call added no undo step
    // of its own.
    m_history.clearUndo();
    // All three names are taken now, yet the result carries just one, the first in message order.
    EXPECT_EQ(add(1).clash, "GPSi Position Tx2");
    EXPECT_EQ(messagesOn(1).size(), 3u);
    EXPECT_EQ(m_history.undoPosition(), 0u) << "nothing created";

    // Frees the first name, so the search for a clash gets as far as the second message.
    setCanTransmitMessageName(messagesOn(1)[0], kelm::String(L"Renamed"));
    EXPECT_EQ(add(1).clash, "GPSi Orientation Tx2");
    // The higher index goes first: removing entry 0 before it could shift the list and make entry
    // 1 the date and time message, which has to stay for the next check.
    removeCanTransmitMessage(messagesOn(1)[1]);
    removeCanTransmitMessage(messagesOn(1)[0]);
    model().flushNodeEvents();
    EXPECT_EQ(add(1).clash, "GPSi Date Time Tx2");

    // Messages of other ports never count.
    const GpsPresetResult first = add(0);
    EXPECT_TRUE(first.clash.empty());
    ASSERT_EQ(first.messages.size(), 3u);
    EXPECT_EQ(first.messages[0].name().toUtf8(), "GPSi Position Tx1");
}

TEST_F(GpsPresetsTest, ASourceTheSetupLacksLeavesOutOnlyThatSignal)
{
    const kelm::GuardedPtr<Channel> satellites = channelNamed("GPSi_SatelliteCount");
    ASSERT_TRUE(satellites);
    // The name is stored on the item behind the primary channel, so that item is what gets
    // renamed; either link may be null, hence the assert.
    const kelm::RCPtr<SetupItem> item = satellites->primaryChannel() ? satellites->primaryChannel()->item() : nullptr;
    ASSERT_TRUE(item);
    edit([&] {
        item->setString(VID_NAME, kelm::String(L"Not the satellites"));
        return 0;
    });
    model().flushNodeEvents();
    // Confirms the precondition after the flush: the lookup by name must fail before the preset is
    // added.
    ASSERT_FALSE(channelNamed("GPSi_SatelliteCount"));
    const GpsPresetResult result = add(0);
    ASSERT_EQ(result.messages.size(), 3u);
    // One of the four orientation signals is gone; the message itself and its other three remain.
    EXPECT_EQ(result.messages[1].signalCount(), 3);
    EXPECT_EQ(result.messages[2].signalCount(), 7);
}
