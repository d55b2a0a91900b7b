// One channel of each settings family written to the XML archive and read into a channel of the
// same name and kind in a new setup that holds the same inputs and bitmaps: what comes back must
// equal what was written, value for value, on the item each setting belongs to.
#include "document/setup_node.h"
#include "sensors/setup_canaccessors.h"
#include "sensors/setup_sensorsettingsscaling.h"
#include "sensors/test_sensorsettingsfixture.h"

#include "storage_ids.h"

#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class SettingsRoundTripTest : public SensorSettingsTest
{
protected:
    Channel scalarChannel()
    {
        Channel scalar = channelOf(TID_SCALAR, "Pressure");
        edit([&] {
            scalar.sensor->insertValueT(VID_MULTIPLIER, 2.5);
            scalar.sensor->insertValueT(VID_OFFSET, -1.25);
            scalar.sensor->insertValueT(VID_RECIPROCAL, std::uint8_t{1});
            scalar.sensor->insertValueT(VID_SIGNED, std::uint8_t{1});
        });
        return scalar;
    }

    // A holding filter, so that its kind travels by name.
    Channel timeFilterChannel()
    {
        Channel filter = channelOf(TID_TIME_FILTER_SSR, "Smooth");
        edit([&] {
            filter.sensor->insertValueT(VID_ROLLING_MODIFIER, std::uint16_t{3});
            filter.sensor->insertValueT(VID_UPDATE_PERIOD, std::uint16_t{20});
            filter.sensor->insertValueT(VID_ROLLING_PERIOD, std::uint16_t{4000});
        });
        return filter;
    }

    // The timeout's settings are kept on the channel item, where its editor and the display
    // read them.
    Channel timeoutChannel()
    {
        Channel timeout = channelOf(TID_TIMEOUT_SSR, "Stale");
        edit([&] {
            timeout.item->insertValueT(VID_DOUBLE, -7.5);
            timeout.item->insertValueT(VID_MILLISECS, std::uint16_t{1500});
        });
        return timeout;
    }

    void makeSignalInputs()
    {
        m_oil = output("Oil");
        m_rawSignal = rawSource("Raw");
    }

    // An extended identifier and two signals: one with every setting and a channel input, one
    // with a position and a raw source only.
    Channel transmitWithTwoSignals()
    {
        makeSignalInputs();
        Channel transmit = channelOf(TID_CAN_OUTPUT_SSR, "Tx");
        edit([&] {
            setCanTransmitIdentifier(*transmit.item, 0x1ABCDEF | CanIdentifier::ExtendedMark);
            transmit.item->insertValueT(VID_CAN_PORT, std::uint8_t{1});
            transmit.item->insertValueT(VID_ABS_RATE, std::uint8_t{3});
            transmit.item->insertValueT(VID_CAN_DLC, std::uint8_t{6});
            transmit.item->insertValueT(VID_BOOL, std::uint8_t{0});
            const kelm::RCPtr<SetupItem> first = appendEntry(transmit.item);
            first->insertValueT(VID_DATA_SPEC, std::uint16_t{5});
            first->insertValueT(VID_POS, std::uint16_t{0});
            first->insertValueT(VID_MULTIPLIER, 0.1);
            first->insertValueT(VID_OFFSET, -40.0);
            first->setString(VID_UNITS, L"\u00b0C");
            first->setReference(1, VID_NAME, *m_oil);
            const kelm::RCPtr<SetupItem> second = appendEntry(transmit.item);
            second->insertValueT(VID_POS, std::uint16_t{4});
            second->setReference(1, VID_NAME, *m_rawSignal);
        });
        return transmit;
    }

    // Three data bytes 01 02 A0, a standard identifier and an extended respond-to identifier.
    Channel requestWithThreeBytes()
    {
        Channel request = channelOf(TID_CAN_TX_WAKEUP, "Request");
        edit([&] {
            request.item->insertValueT(VID_CAN_PORT, std::uint8_t{1});
            request.item->insertValueT(VID_MILLISECS, std::uint16_t{100});
            request.item->insertValueT(VID_CAN_DLC, std::uint8_t{3});
            CanRequestAccess access(*request.item);
            access.setRequestId(0x7DF);
            access.setRespondTo(0x18DAF110 | CanIdentifier::ExtendedMark);
            access.setData(0xA00201);
        });
        return request;
    }

    // A script with its compiled terms, as the maths editor leaves it.
    Channel mathsChannel()
    {
        Channel maths = channelOf(TID_MATHS, "Sum");
        edit([&] {
            maths.sensor->setString(VID_MATH_FUNCTION_SRC, L"$1 - ($2 + $3)");
            EXPECT_TRUE(applyMathScript(*maths.sensor, L"$1 - ($2 + $3)"));
        });
        return maths;
    }

    kelm::RCPtr<SetupItem> m_oil;
    kelm::RCPtr<SetupItem> m_rawSignal;
};

// Every channel written, read into a channel of the same name in a new setup that holds the same
// inputs and bitmaps, and compared item for item; before that, a read of empty lists and tables
// is rolled back.
TEST_F(SettingsRoundTripTest, EveryKindOfSettingsSurvivesTheTripIntoANewSetup)
{
    struct Case
    {
        const char* name;
        std::uint16_t type;
        std::function<Channel()> make;
        // What the new setup must hold before the channel is read.
        std::function<void()> prepare;
        // What an item-for-item comparison cannot show: checked on the channel written and the
        // channel read.
        std::function<void(const Channel& written, const Channel& read)> check;
        // False where reading rebuilds the channel item's list in another order.
        bool sameChannelItem = true;
    };
    const Case cases[] = {
        {"Pressure", TID_SCALAR, [this] { return scalarChannel(); }, nullptr, nullptr},
        {"Smooth", TID_TIME_FILTER_SSR, [this] { return timeFilterChannel(); }, nullptr, nullptr},
        {"Stale", TID_TIMEOUT_SSR, [this] { return timeoutChannel(); }, nullptr,
         [](const Channel&, const Channel& read) {
             EXPECT_EQ(read.item->storedValueTP<double>(VID_DOUBLE), -7.5);
             EXPECT_EQ(read.item->storedValueTP<std::uint16_t>(VID_MILLISECS), 1500);
             EXPECT_FALSE(read.sensor->hasValue(VID_DOUBLE));
             EXPECT_FALSE(read.sensor->hasValue(VID_MILLISECS));
         }},
        {"Alarm", TID_ALARM, [this] { return logicWithTwoConditions(); }, nullptr, nullptr},
        {"Warnings", TID_ERROR_STRING, [this] { return notificationWithTwoItems(); },
         [this] { makeNotificationInputs(); },
         // The input entries come back in message order: compared by the message they serve.
         [](const Channel& written, const Channel& read) {
             ASSERT_EQ(read.item->childCount(TID_GROUP), 2);
             for (std::uint16_t index : {0, 1}) {
                 const kelm::RCPtr<SetupItem> before = written.item->findLocalUInt16(TID_GROUP, VID_IDNUM, index);
                 const kelm::RCPtr<SetupItem> after = read.item->findLocalUInt16(TID_GROUP, VID_IDNUM, index);
                 ASSERT_TRUE(before && after) << index;
                 EXPECT_TRUE(after->isEqualDeep(*before)) << index;
             }
         },
         false},
        {"Tx", TID_CAN_OUTPUT_SSR, [this] { return transmitWithTwoSignals(); }, [this] { makeSignalInputs(); },
         [](const Channel&, const Channel& read) {
             EXPECT_EQ(read.item->childCount(TID_GROUP), 2);
             EXPECT_EQ(canTransmitIdentifier(*read.item), 0x1ABCDEF | CanIdentifier::ExtendedMark);
         }},
        {"Request", TID_CAN_TX_WAKEUP, [this] { return requestWithThreeBytes(); }, nullptr,
         [](const Channel&, const Channel& read) { EXPECT_EQ(CanRequestAccess(*read.item).data(), 0xA00201u); }},
        {"Lamp", TID_BITMAP_SEL, [this] { return selectorWithThreeGraphics(); }, [this] { addBitmaps(); },
         [](const Channel&, const Channel& read) {
             for (const std::uint16_t reference : {69, 1000, 1001})
                 EXPECT_TRUE(read.item->getReference(reference)) << reference;
         }},
        {"Curve", TID_FUNCTION, [this] { return tableChannel(TID_FUNCTION); }, nullptr, nullptr},
        {"Colours", TID_INDEXED_COLOUR_LUT, [this] { return tableChannel(TID_INDEXED_COLOUR_LUT, "Colours"); },
         nullptr, nullptr},
        {"Gear", TID_BIT_STRING, [this] { return bitStringChannel(); }, nullptr, nullptr},
        {"Heat", TID_COLOUR_GRADIENT, [this] { return gradientChannel(); }, nullptr, nullptr},
        {"Sum", TID_MATHS, [this] { return mathsChannel(); }, nullptr,
         [](const Channel& written, const Channel& read) {
             EXPECT_EQ(read.sensor->getString(VID_MATH_FUNCTION_SRC), kelm::String(L"$1 - ($2 + $3)"));
             EXPECT_EQ(read.sensor->childCount(TID_GROUP), 7);
             EXPECT_EQ(read.sensor->childCount(TID_GROUP), written.sensor->childCount(TID_GROUP));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useSetup(newSetupModel(DisplayType));
        const std::shared_ptr<SetupModel> original = m_model;
        const Channel written = c.make();
        ASSERT_TRUE(written.item && written.sensor);
        const std::string xml = exportChannel(written);
        // A read that is rolled back leaves no trace: every change went through the setup.
        {
            kelm::SetupUndoScope trial(model(), kelm::String(L"trial"));
            importChannel(channelXml("<items/>", "<conditions/><table/><bitstrings/>"), written);
            trial.cancel();
        }
        EXPECT_EQ(exportChannel(written), xml);

        useSetup(newSetupModel(DisplayType));
        if (c.prepare)
            c.prepare();
        const Channel read = channelOf(c.type, c.name);
        ASSERT_TRUE(read.item && read.sensor);
        importChannel(xml, read);

        EXPECT_TRUE(read.sensor->isEqualDeep(*written.sensor)) << xml;
        if (c.sameChannelItem) {
            EXPECT_TRUE(read.item->isEqualDeep(*written.item)) << xml;
        }
        if (c.check)
            c.check(written, read);
        EXPECT_EQ(exportChannel(read), xml);
        EXPECT_EQ(setuptest::mirrorFault(kelm::RCPtr<SetupItemImpl>(&impl(read.sensor))), "");
    }
}
