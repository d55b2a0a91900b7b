// CAN identifiers and request data in their stored forms, and the XML exchange of CAN
// transmit, CAN request and event manager channels.
#include "setup_canaccessors.h"
#include "test_setupchannel_fixture.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

constexpr std::uint32_t Extended = CanIdentifier::ExtendedMark;

template <class T>
std::optional<T> stored(SetupItem& item, std::uint16_t vid)
{
    T value{};
    if (!item.getValueTP(vid, value))
        return std::nullopt;
    return value;
}

} // namespace

class CanSettingsTest : public SetupChannelTest
{
protected:
    kelm::RCPtr<SetupItem> transmitChannel(const char* name = "Tx")
    {
        return kelm::RCPtr<SetupItem>(model().addChannelWithTID(TID_CAN_OUTPUT_SSR, kelm::String::fromUtf8(name)).get());
    }

    kelm::RCPtr<SetupItem> requestChannel(const char* name = "Request")
    {
        return kelm::RCPtr<SetupItem>(model().addChannelWithTID(TID_CAN_TX_WAKEUP, kelm::String::fromUtf8(name)).get());
    }

    kelm::RCPtr<SetupItem> eventManagerSensor()
    {
        return edit([&] {
            kelm::RCPtr<SetupItem> sensor(setupItem().appendChild(TID_EVENT_MGR).get());
            sensor->setString(VID_NAME, L"Events");
            return sensor;
        });
    }
};

TEST_F(CanSettingsTest, IdentifiersKeepOneStoredFormAndReadBack)
{
    // Each row: the identifier, the value id that must hold it, its stored value, and the
    // value id of the other kind, which must be gone.
    struct Case
    {
        const char* what;
        std::uint32_t identifier;
        std::uint16_t vid;
        std::uint32_t stored;
        std::uint16_t otherVid;
    };
    const Case transmit[] = {
        {"standard transmit", 0x100, VID_CAN_OUTPUT, 0x2000, VID_EXT_CAN_OUTPUT},
        {"largest standard transmit", 0x7FF, VID_CAN_OUTPUT, 0xFFE0, VID_EXT_CAN_OUTPUT},
        {"extended transmit", 0x123 | Extended, VID_EXT_CAN_OUTPUT, 0x918, VID_CAN_OUTPUT},
        {"largest extended transmit", 0x1FFFFFFF | Extended, VID_EXT_CAN_OUTPUT, 0xFFFFFFF8, VID_CAN_OUTPUT},
    };
    const kelm::RCPtr<SetupItem> channel = transmitChannel();
    for (const Case& c : transmit) {
        edit([&] {
            channel->insertValueT(VID_CAN_OUTPUT, std::uint16_t{0x1111});
            channel->insertValueT(VID_EXT_CAN_OUTPUT, std::uint32_t{0x2222});
            setCanTransmitIdentifier(*channel, c.identifier);
        });
        EXPECT_EQ(channel->storedSize(c.vid) == 2 ? *stored<std::uint16_t>(*channel, c.vid)
                                                  : *stored<std::uint32_t>(*channel, c.vid),
                  c.stored)
            << c.what;
        EXPECT_FALSE(channel->hasValue(c.otherVid)) << c.what;
        EXPECT_EQ(canTransmitIdentifier(*channel), c.identifier) << c.what;
        EXPECT_EQ(CanRequestAccess(*channel).requestId(), c.identifier) << c.what;
    }

    const Case respondTo[] = {
        {"standard respond-to", 0x123, VID_RESPOND_TO_CAN_CODE, 0x6024, VID_RESPOND_TO_EXT_CAN_CODE},
        {"extended respond-to", 0x1234 | Extended, VID_RESPOND_TO_EXT_CAN_CODE, 0xA091, VID_RESPOND_TO_CAN_CODE},
        {"wide extended respond-to", 0x1ABCDEF7 | Extended, VID_RESPOND_TO_EXT_CAN_CODE, 0xE6D5B8F7,
         VID_RESPOND_TO_CAN_CODE},
    };
    for (const Case& c : respondTo) {
        CanRequestAccess request(*channel);
        edit([&] {
            channel->insertValueT(VID_RESPOND_TO_CAN_CODE, std::uint16_t{0x1111});
            channel->insertValueT(VID_RESPOND_TO_EXT_CAN_CODE, std::uint32_t{0x2222});
            request.setRespondTo(c.identifier);
        });
        EXPECT_EQ(channel->storedSize(c.vid) == 2 ? *stored<std::uint16_t>(*channel, c.vid)
                                                  : *stored<std::uint32_t>(*channel, c.vid),
                  c.stored)
            << c.what;
        EXPECT_FALSE(channel->hasValue(c.otherVid)) << c.what;
        EXPECT_TRUE(request.hasRespondTo()) << c.what;
        EXPECT_EQ(request.respondTo(), c.identifier) << c.what;
    }

    const Case eventManager[] = {
        {"standard event manager", 0x123, VID_CANCODE, 0x2301, VID_EXT_CAN_CODE},
        {"extended event manager", 0x1234 | Extended, VID_EXT_CAN_CODE, 0x3412, VID_CANCODE},
        {"wide extended event manager", 0x1ABCDEF7 | Extended, VID_EXT_CAN_CODE, 0xBC1AF7DE, VID_CANCODE},
    };
    const kelm::RCPtr<SetupItem> events = eventManagerSensor();
    for (const Case& c : eventManager) {
        edit([&] {
            events->insertValueT(VID_CANCODE, std::uint16_t{0x1111});
            events->insertValueT(VID_EXT_CAN_CODE, std::uint32_t{0x2222});
            setEventManagerCanId(*events, c.identifier, VID_CANCODE, VID_EXT_CAN_CODE);
        });
        EXPECT_EQ(events->storedSize(c.vid) == 2 ? *stored<std::uint16_t>(*events, c.vid)
                                                 : *stored<std::uint32_t>(*events, c.vid),
                  c.stored)
            << c.what;
        EXPECT_FALSE(events->hasValue(c.otherVid)) << c.what;
        EXPECT_EQ(eventManagerCanId(*events, VID_CANCODE, VID_EXT_CAN_CODE), c.identifier) << c.what;
    }
}

TEST_F(CanSettingsTest, AbsentIdentifiersReadAsNothing)
{
    const kelm::RCPtr<SetupItem> channel = transmitChannel();
    edit([&] { channel->deleteValue(VID_CAN_OUTPUT); });
    EXPECT_EQ(canTransmitIdentifier(*channel), 0u);
    const CanRequestAccess request(*channel);
    EXPECT_FALSE(request.hasRespondTo());
    EXPECT_EQ(request.respondTo(), 0u);
    EXPECT_EQ(request.data(), 0u);
    EXPECT_EQ(request.byteCount(), 8);
    EXPECT_EQ(eventManagerCanId(*eventManagerSensor(), VID_EXTERNAL_BUTTONS, VID_EXT_EXTERNAL_BUTTONS), std::nullopt);
}

TEST_F(CanSettingsTest, RequestBytesReplaceOneByteEach)
{
    const kelm::RCPtr<SetupItem> channel = requestChannel();
    CanRequestAccess request(*channel);
    edit([&] {
        request.setData(0x8877665544332211);
        request.setByte(0, 0xAA);
        request.setByte(7, 0xBB);
        // Byte positions count modulo 8, as the ninth byte of a text does.
        request.setByte(10, 0xCC);
        request.setRequestId(0x7DF);
    });
    EXPECT_EQ(*stored<std::uint64_t>(*channel, VID_RAW_VALUE_64), 0xBB77665544CC22AAu);
    EXPECT_EQ(request.byte(2), 0xCC);
    EXPECT_EQ(request.byte(9), 0x22);

    // An unchanged identifier or byte records nothing.
    const std::int64_t revision = model().storage().revision();
    request.setByte(0, 0xAA);
    request.setRequestId(request.requestId());
    EXPECT_EQ(model().storage().revision(), revision);
}
