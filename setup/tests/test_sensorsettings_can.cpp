// CAN identifiers and request data in their stored forms, and the XML exchange of CAN
// transmit, CAN request and event manager channels.
#include "setup_canaccessors.h"
#include "setup_sensorkinds.h"
#include "setup_sensorproperties.h"
#include "test_setupchannel_fixture.h"

#include "storage_ids.h"

#include "base/kelm_narrowcast.h"
#include "xml/kelm_archivexmldoc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Marks an identifier as extended without being part of its number, so 0x123 and 0x123 | Extended
// are two different identifiers.
constexpr std::uint32_t Extended = CanIdentifier::ExtendedMark;

// Selects which half of a kind's settings is exchanged: those on the sensor item or those on the
// channel item.
enum class Side
{
    Sensor,
    Channel,
};

template <class T>
std::optional<T> stored(SetupItem& item, std::uint16_t vid)
{
    T value{};
    // An absent value gives nullopt and not 0, so the tests can tell a deleted value from a stored
    // zero.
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
        // Makes the sensor item alone; a test that needs the channel too passes this sensor to
        // eventManagerChannel.
        return edit([&] {
            kelm::RCPtr<SetupItem> sensor(setupItem().appendChild(TID_EVENT_MGR).get());
            sensor->setString(VID_NAME, L"Events");
            return sensor;
        });
    }

    // The event manager's channel, taking its value from the sensor.
    kelm::RCPtr<SetupItem> eventManagerChannel(const kelm::RCPtr<SetupItem>& sensor)
    {
        return edit([&] {
            kelm::RCPtr<SetupItem> channel(setupItem().appendChild(TID_OUTPUT).get());
            channel->setString(VID_NAME, L"Event Manager");
            channel->setReference(SensorReference, VID_NAME, *sensor);
            return channel;
        });
    }

    // The settings of the item as the setup's archive writes them inside a "channel" element
    // (a sensor element alike), without the XML declaration.
    static std::string written(std::uint16_t typeId, Side side, SetupItem& item)
    {
        // Newlines are off so that the result is one line and can be compared as a whole.
        kelm::ArchiveXmlDoc archive(kelm::Archive::Save);
        archive.setNewlines(false);
        archive.beginElement(L"channel");
        exchange(archive, typeId, side, item);
        archive.endElement();
        std::string text;
        archive.toUtf8(text);
        // Cuts off the declaration in front, so the expected texts start at the element itself.
        return text.substr(text.find("<channel"));
    }

    static void read(std::uint16_t typeId, Side side, SetupItem& item, const std::string& xml)
    {
        kelm::ArchiveXmlDoc archive(kelm::Archive::Load);
        archive.parse(xml.data(), xml.data() + xml.size());
        // Opens the same element name that written() uses, so its output can be fed in here
        // unchanged.
        archive.beginElement(L"channel");
        exchange(archive, typeId, side, item);
        archive.endElement();
    }

    // Into a new setup's channel of the same name and kind, made by make; the original setup
    // stays alive for comparisons.
    template <class Make>
    kelm::RCPtr<SetupItem> readIntoFreshSetup(std::uint16_t typeId, const std::string& xml, Make make)
    {
        // Keeps the old model alive, as the caller goes on comparing with items from it after
        // useSetup has switched model() to the new one.
        m_previous.push_back(m_model);
        useSetup(newSetupModel(DisplayType));
        // Runs after the switch, so make builds its channels in the new setup. Whatever the text
        // refers to by name has to be made here, before the text is read.
        const kelm::RCPtr<SetupItem> fresh = make();
        edit([&] { read(typeId, Side::Channel, *fresh, xml); });
        return fresh;
    }

private:
    static void exchange(kelm::ArchiveXmlDoc& archive, std::uint16_t typeId, Side side, SetupItem& item)
    {
        // The archive of a setup reaches the settings through the kind table.
        const SensorProperties* properties = findSensorKind(typeId).properties;
        // A failed assertion returns from this function only. The caller carries on, but the null
        // pointer is not used.
        ASSERT_NE(properties, nullptr) << typeId;
        if (side == Side::Channel)
            properties->serializeChannel(archive, item);
        else
            properties->serializeSensor(archive, item);
    }

    std::vector<std::shared_ptr<SetupModel>> m_previous;
};

// Transmit identifiers are shifted left, standard ones by 5 and extended ones by 3: 0x100 gives
// 0x2000 and 0x123 gives 0x918. Respond-to identifiers are shifted likewise and then have the
// bytes of each 16-bit half swapped: 0x123 gives 0x2460 and then 0x6024. Event manager identifiers
// are swapped without a shift, so 0x123 gives 0x2301.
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
        // Both forms are planted first, so the setter has to overwrite one and delete the other.
        // Were both left in place, the item would hold two identifiers.
        edit([&] {
            channel->insertValueT(VID_CAN_OUTPUT, std::uint16_t{0x1111});
            channel->insertValueT(VID_EXT_CAN_OUTPUT, std::uint32_t{0x2222});
            setCanTransmitIdentifier(*channel, c.identifier);
        });
        // The stored size decides how to read: two bytes for the standard form, four for the
        // extended one. The optional is dereferenced, so the value must be there.
        EXPECT_EQ(channel->storedSize(c.vid) == 2 ? *stored<std::uint16_t>(*channel, c.vid)
                                                  : *stored<std::uint32_t>(*channel, c.vid),
                  c.stored)
            << c.what;
        EXPECT_FALSE(channel->hasValue(c.otherVid)) << c.what;
        EXPECT_EQ(canTransmitIdentifier(*channel), c.identifier) << c.what;
        // The request accessor reads the same stored values as the transmit functions, so both
        // must give the same identifier.
        EXPECT_EQ(CanRequestAccess(*channel).requestId(), c.identifier) << c.what;
    }

    // The swap works within 16-bit halves, not across all four bytes: 0x1ABCDEF7 shifted left by 3
    // is 0xD5E6F7B8, which is stored as 0xE6D5B8F7.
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

    // Here too the halves keep their places: 0x1ABCDEF7 becomes 0xBC1AF7DE, while a swap of all
    // four bytes would give 0xF7DEBC1A.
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
            // The two value ids are passed in because the same function also serves the identifier
            // of the external buttons.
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
    // The standard value is deleted first so that the identifier is missing for certain.
    edit([&] { channel->deleteValue(VID_CAN_OUTPUT); });
    // A missing transmit identifier reads as 0, the same as a stored 0. For respond-to,
    // hasRespondTo tells the two apart.
    EXPECT_EQ(canTransmitIdentifier(*channel), 0u);
    const CanRequestAccess request(*channel);
    EXPECT_FALSE(request.hasRespondTo());
    EXPECT_EQ(request.respondTo(), 0u);
    EXPECT_EQ(request.data(), 0u);
    EXPECT_EQ(request.byteCount(), 8);
    // The event manager reports a missing identifier as nullopt, unlike the transmit identifier,
    // which reads as 0.
    EXPECT_EQ(eventManagerCanId(*eventManagerSensor(), VID_EXTERNAL_BUTTONS, VID_EXT_EXTERNAL_BUTTONS), std::nullopt);
}

TEST_F(CanSettingsTest, RequestBytesReplaceOneByteEach)
{
    const kelm::RCPtr<SetupItem> channel = requestChannel();
    CanRequestAccess request(*channel);
    edit([&] {
        // Byte 0 is the lowest one, here 0x11, and byte 7 the highest, 0x88. Position 10 is 10 % 8
        // = 2, so 0xCC takes the place of 0x33.
        request.setData(0x8877665544332211);
        request.setByte(0, 0xAA);
        request.setByte(7, 0xBB);
        // Byte positions count modulo 8, as the ninth byte of a text does.
        request.setByte(10, 0xCC);
        request.setRequestId(0x7DF);
    });
    EXPECT_EQ(*stored<std::uint64_t>(*channel, VID_RAW_VALUE_64), 0xBB77665544CC22AAu);
    EXPECT_EQ(request.byte(2), 0xCC);
    // Reading wraps in the same way: position 9 is byte 1, which was not replaced.
    EXPECT_EQ(request.byte(9), 0x22);

    // An unchanged identifier or byte records nothing.
    const std::int64_t revision = model().storage().revision();
    request.setByte(0, 0xAA);
    request.setRequestId(request.requestId());
    EXPECT_EQ(model().storage().revision(), revision);
}

// The number of digits selects the form: three hex digits mean standard, eight mean extended, and
// "#0123" with four is extended as well, although its value would fit the standard form. Thus
// "#123" gives 0x123 << 5 = 0x2460 and "#0123" gives 0x123 << 3 = 0x918. "#800" has three digits
// but exceeds 0x7FF and is ignored.
TEST_F(CanSettingsTest, TransmitIdentifierTextsReadIntoOneStoredForm)
{
    struct Case
    {
        const char* xml;
        std::optional<std::uint16_t> standard;
        std::optional<std::uint32_t> extended;
    };
    // The channel holds the standard identifier 0x100 before each read.
    const Case cases[] = {
        {"<channel><can_id>#123</can_id></channel>", 0x2460, std::nullopt},
        {"<channel><can_id>#0123</can_id></channel>", std::nullopt, 0x918},
        {"<channel><can_id>#7FF</can_id></channel>", 0xFFE0, std::nullopt},
        {"<channel><can_id> #0000007f </can_id></channel>", std::nullopt, 0x3F8},
        // Not identifiers: the stored one stays.
        {"<channel><can_id>123</can_id></channel>", 0x2000, std::nullopt},
        {"<channel><can_id>#</can_id></channel>", 0x2000, std::nullopt},
        {"<channel><can_id>#G12</can_id></channel>", 0x2000, std::nullopt},
        {"<channel><can_id>#800</can_id></channel>", 0x2000, std::nullopt},
        {"<channel/>", 0x2000, std::nullopt},
    };
    const kelm::RCPtr<SetupItem> channel = transmitChannel();
    for (const Case& c : cases) {
        edit([&] {
            // Also clears the extended form that a previous case may have left, so the cases do
            // not depend on their order.
            setCanTransmitIdentifier(*channel, 0x100);
            read(TID_CAN_OUTPUT_SSR, Side::Channel, *channel, c.xml);
        });
        EXPECT_EQ(stored<std::uint16_t>(*channel, VID_CAN_OUTPUT), c.standard) << c.xml;
        EXPECT_EQ(stored<std::uint32_t>(*channel, VID_EXT_CAN_OUTPUT), c.extended) << c.xml;
    }
}

TEST_F(CanSettingsTest, TransmitIdentifierIsAlwaysWritten)
{
    struct Case
    {
        std::optional<std::uint32_t> identifier;
        const char* text;
    };
    // Standard identifiers are padded to three digits and extended ones to eight. Since reading
    // goes by the digit count, the padding is what carries the kind of identifier.
    const Case cases[] = {
        {0x100, "<can_id>#100</can_id>"},
        {0x7F, "<can_id>#07F</can_id>"},
        {0x123 | Extended, "<can_id>#00000123</can_id>"},
        {0x1ABCDEF | Extended, "<can_id>#01ABCDEF</can_id>"},
        {std::nullopt, "<can_id>#000</can_id>"},
    };
    const kelm::RCPtr<SetupItem> channel = transmitChannel();
    for (const Case& c : cases) {
        edit([&] {
            if (c.identifier) {
                setCanTransmitIdentifier(*channel, *c.identifier);
            } else {
                // Both forms have to go to leave the channel without an identifier; it is then
                // written as "#000" and not left out.
                channel->deleteValue(VID_CAN_OUTPUT);
                channel->deleteValue(VID_EXT_CAN_OUTPUT);
            }
        });
        EXPECT_NE(written(TID_CAN_OUTPUT_SSR, Side::Channel, *channel).find(c.text), std::string::npos) << c.text;
    }
}

// Writes a channel with a full signal and a sparse one, reads it into another setup, and expects
// equal items and equal text. The sparse signal shows that absent settings stay absent and are not
// filled with defaults.
TEST_F(CanSettingsTest, TransmitChannelRoundTripsIntoAFreshSetup)
{
    const kelm::RCPtr<SetupItem> channel = transmitChannel();
    const kelm::RCPtr<SetupItem> oil = output("Oil");
    const kelm::RCPtr<SetupItem> raw = rawSource("Raw");
    edit([&] {
        setCanTransmitIdentifier(*channel, 0x1ABCDEF | Extended);
        channel->insertValueT(VID_CAN_PORT, std::uint8_t{1});
        channel->insertValueT(VID_ABS_RATE, std::uint8_t{3});
        channel->insertValueT(VID_CAN_DLC, std::uint8_t{6});
        channel->insertValueT(VID_BOOL, std::uint8_t{0});
        channel->insertValueT(VID_ENABLED, std::uint8_t{1});
        const kelm::RCPtr<SetupItem> first = channel->insertChild(TID_GROUP, -1);
        first->insertValueT(VID_DATA_SPEC, std::uint16_t{5});
        first->insertValueT(VID_POS, std::uint16_t{0});
        first->insertValueT(VID_MULTIPLIER, 0.1);
        first->insertValueT(VID_OFFSET, -40.0);
        first->setString(VID_UNITS, L"°C");
        first->setReference(1, VID_NAME, *oil);
        // Only a position: the other settings stay absent.
        const kelm::RCPtr<SetupItem> second = channel->insertChild(TID_GROUP, -1);
        second->insertValueT(VID_POS, std::uint16_t{4});
        second->setReference(1, VID_NAME, *raw);
    });
    const std::string xml = written(TID_CAN_OUTPUT_SSR, Side::Channel, *channel);
    EXPECT_NE(xml.find("<signal><data_type>5</data_type><byte_pos>0</byte_pos>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<input>Oil</input></signal>"), std::string::npos) << xml;
    // A reference to a source carries its type id as an attribute, while the one to the output
    // channel "Oil" above has none.
    EXPECT_NE(xml.find("<signal><byte_pos>4</byte_pos><input type=\"" + std::to_string(TID_SOURCE) + "\">Raw</input>"),
              std::string::npos)
        << xml;

    const kelm::RCPtr<SetupItem> fresh = readIntoFreshSetup(TID_CAN_OUTPUT_SSR, xml, [&] {
        // The inputs come over with the setup.
        output("Oil");
        rawSource("Raw");
        const kelm::RCPtr<SetupItem> item = transmitChannel();
        // Signals the channel had before the import go.
        edit([&] {
            // Three signals against two in the text, so merely overwriting them one by one would
            // leave a third behind.
            for (int i = 0; i < 3; ++i)
                item->insertChild(TID_GROUP, -1)->insertValueT(VID_POS, std::uint16_t{7});
        });
        return item;
    });
    // Compares across two models, which is why the first one must still be alive.
    EXPECT_TRUE(fresh->isEqualDeep(*channel));
    EXPECT_EQ(written(TID_CAN_OUTPUT_SSR, Side::Channel, *fresh), xml);

    // A channel element without "signals" leaves no signal.
    edit([&] { read(TID_CAN_OUTPUT_SSR, Side::Channel, *fresh, "<channel><can_id>#100</can_id></channel>"); });
    // Missing signals mean no signals, unlike a missing "can_id", which leaves the stored
    // identifier alone.
    EXPECT_EQ(fresh->childCount(TID_GROUP), 0);
    // The standard identifier read last has replaced the extended one that came with the round
    // trip.
    EXPECT_EQ(canTransmitIdentifier(*fresh), 0x100u);
    EXPECT_NE(written(TID_CAN_OUTPUT_SSR, Side::Channel, *fresh).find("<signals/>"), std::string::npos);
}

TEST_F(CanSettingsTest, RequestChannelWritesItsBytesAndRoundTrips)
{
    const kelm::RCPtr<SetupItem> channel = requestChannel();
    CanRequestAccess request(*channel);
    edit([&] {
        channel->insertValueT(VID_CAN_PORT, std::uint8_t{1});
        channel->insertValueT(VID_MILLISECS, std::uint16_t{100});
        channel->insertValueT(VID_CAN_DLC, std::uint8_t{3});
        request.setRequestId(0x7DF);
        request.setRespondTo(0x18DAF110 | Extended);
        // The count is 3, so only the three lowest bytes are written, lowest first: 01 02 A0. The
        // 0x55 bytes above them must not appear in the text.
        request.setData(0x5555555555A00201);
    });
    const std::string xml = written(TID_CAN_TX_WAKEUP, Side::Channel, *channel);
    EXPECT_EQ(xml, "<channel><can_port>1</can_port><rate>100</rate><dlc>3</dlc><can_id>#7DF</can_id>"
                   "<rsp_can_id>#18DAF110</rsp_can_id><bytes>01 02 A0</bytes></channel>");

    // Only the bytes the count names travel, so the rest of a fresh channel's data stays.
    const kelm::RCPtr<SetupItem> fresh = readIntoFreshSetup(TID_CAN_TX_WAKEUP, xml, [&] { return requestChannel(); });
    EXPECT_EQ(written(TID_CAN_TX_WAKEUP, Side::Channel, *fresh), xml);
    // The upper bytes are those of the fresh channel, zero here, and not the 0x55 bytes of the
    // original. The two items therefore differ in their data although their texts are equal.
    EXPECT_EQ(CanRequestAccess(*fresh).data(), 0xA00201u);
    EXPECT_EQ(*stored<std::uint32_t>(*fresh, VID_RESPOND_TO_EXT_CAN_CODE),
              *stored<std::uint32_t>(*channel, VID_RESPOND_TO_EXT_CAN_CODE));

    // Without a respond-to identifier there is no "rsp_can_id"; without bytes an empty text.
    edit([&] {
        fresh->deleteValue(VID_RESPOND_TO_EXT_CAN_CODE);
        // With a count of 0 the element is still written, but empty, whereas the missing
        // respond-to identifier loses its element.
        fresh->insertValueT(VID_CAN_DLC, std::uint8_t{0});
    });
    EXPECT_EQ(written(TID_CAN_TX_WAKEUP, Side::Channel, *fresh),
              "<channel><can_port>1</can_port><rate>100</rate><dlc>0</dlc><can_id>#7DF</can_id><bytes></bytes></channel>");
}

// Tokens are hex numbers separated by any amount of blanks, and the first one replaces the lowest
// byte. "1 2  A0" turns the low bytes 33 22 11 into A0 02 01, and bytes without a token keep their
// value.
TEST_F(CanSettingsTest, RequestBytesTokensReplaceDataBytes)
{
    struct Case
    {
        const char* bytes;
        std::uint64_t data;
    };
    constexpr std::uint64_t Before = 0x8877665544332211;
    const Case cases[] = {
        {"<bytes>1 2  A0</bytes>", 0x8877665544A00201},
        {"<bytes> ff </bytes>", 0x88776655443322FF},
        // A ninth token replaces byte 0 again.
        {"<bytes>1 2 3 4 5 6 7 8 FF</bytes>", 0x08070605040302FF},
        {"<bytes></bytes>", Before},
        {"<bytes>   </bytes>", Before},
        {"", Before},
    };
    const kelm::RCPtr<SetupItem> channel = requestChannel();
    CanRequestAccess request(*channel);
    for (const Case& c : cases) {
        edit([&] {
            request.setData(Before);
            // A count of 2 does not limit the reading: the first case takes three tokens. It
            // matters for writing only.
            channel->insertValueT(VID_CAN_DLC, std::uint8_t{2});
            read(TID_CAN_TX_WAKEUP, Side::Channel, *channel, std::string("<channel>") + c.bytes + "</channel>");
        });
        EXPECT_EQ(request.data(), c.data) << c.bytes;
        // Reading the bytes never changes their count.
        EXPECT_EQ(request.byteCount(), 2) << c.bytes;
    }
}

// 0x100 does not fit into a byte. Since not even the 01 in front of it is stored, the tokens must
// all be converted before the data is changed.
TEST_F(CanSettingsTest, ARequestByteAboveFFRaisesTheNarrowingErrorAndKeepsTheData)
{
    const kelm::RCPtr<SetupItem> channel = requestChannel();
    CanRequestAccess request(*channel);
    edit([&] {
        request.setRequestId(0x100);
        request.setData(0x1122);
    });
    // Stays empty when nothing is thrown, so the comparison below fails in that case too.
    std::string message;
    try {
        edit([&] {
            read(TID_CAN_TX_WAKEUP, Side::Channel, *channel,
                 "<channel><can_id>#456</can_id><bytes>01 100 03</bytes></channel>");
        });
    } catch (const kelm::narrow_cast_error& e) {
        message = e.what();
    }
    // Compared in full, including the spelling of the types, so converting from another integer
    // type would change the text and fail the test.
    EXPECT_EQ(message, "unsigned char __cdecl kelm::narrow_cast<unsigned char,unsigned __int64>(unsigned __int64) failed");
    // The identifier read before the bad token stays; no byte of the text is taken.
    EXPECT_EQ(request.requestId(), 0x456u);
    EXPECT_EQ(request.data(), 0x1122u);
}

// Reading a standard identifier removes the extended form and the other way round, for both
// identifiers independently. An element that is missing or lacks the "#" leaves its identifier as
// it was. The largest extended identifier 0x1FFFFFFF is stored as 0xFF1FFFFF, since only the bytes
// within each half change places.
TEST_F(CanSettingsTest, EventManagerIdentifiersTravelInTheirByteSwappedForms)
{
    struct Case
    {
        const char* xml;
        std::optional<std::uint16_t> pageSelect;
        std::optional<std::uint32_t> extendedPageSelect;
        std::optional<std::uint16_t> buttons;
        std::optional<std::uint32_t> extendedButtons;
    };
    // Before each read: the page select identifier is the extended 0x1234, the external
    // buttons identifier the standard 0x123.
    const Case cases[] = {
        {"<channel><legacy_page_select_id>#123</legacy_page_select_id></channel>", 0x2301, std::nullopt, 0x2301,
         std::nullopt},
        {"<channel><external_buttons_id>#00001234</external_buttons_id></channel>", std::nullopt, 0x3412,
         std::nullopt, 0x3412},
        {"<channel><legacy_page_select_id>#1FFFFFFF</legacy_page_select_id>"
         "<external_buttons_id>#7FF</external_buttons_id></channel>",
         std::nullopt, 0xFF1FFFFF, 0xFF07, std::nullopt},
        {"<channel><legacy_page_select_id>1234</legacy_page_select_id></channel>", std::nullopt, 0x3412, 0x2301,
         std::nullopt},
        {"<channel/>", std::nullopt, 0x3412, 0x2301, std::nullopt},
    };
    const kelm::RCPtr<SetupItem> sensor = eventManagerSensor();
    for (const Case& c : cases) {
        edit([&] {
            // Restores the starting state before each case, one identifier extended and the other
            // standard, so that both kinds of replacement occur.
            setEventManagerCanId(*sensor, 0x1234 | Extended, VID_CANCODE, VID_EXT_CAN_CODE);
            setEventManagerCanId(*sensor, 0x123, VID_EXTERNAL_BUTTONS, VID_EXT_EXTERNAL_BUTTONS);
        });
        // True for the first case only. The starting state is the same in each, so writing it once
        // is enough.
        if (c.pageSelect) {
            // What is written from the stored form reads back unchanged.
            EXPECT_EQ(written(TID_EVENT_MGR, Side::Sensor, *sensor),
                      "<channel><legacy_page_select_id>#00001234</legacy_page_select_id>"
                      "<external_buttons_id>#123</external_buttons_id></channel>");
        }
        edit([&] { read(TID_EVENT_MGR, Side::Sensor, *sensor, c.xml); });
        EXPECT_EQ(stored<std::uint16_t>(*sensor, VID_CANCODE), c.pageSelect) << c.xml;
        EXPECT_EQ(stored<std::uint32_t>(*sensor, VID_EXT_CAN_CODE), c.extendedPageSelect) << c.xml;
        EXPECT_EQ(stored<std::uint16_t>(*sensor, VID_EXTERNAL_BUTTONS), c.buttons) << c.xml;
        EXPECT_EQ(stored<std::uint32_t>(*sensor, VID_EXT_EXTERNAL_BUTTONS), c.extendedButtons) << c.xml;
    }
    EXPECT_EQ(eventManagerCanId(*sensor, VID_CANCODE, VID_EXT_CAN_CODE), 0x1234 | Extended);

    // A sensor without the identifiers writes neither.
    edit([&] {
        // Both forms of both identifiers go. Unlike the transmit channel, which writes "#000", the
        // event manager then writes no element.
        for (const std::uint16_t vid : {VID_CANCODE, VID_EXT_CAN_CODE, VID_EXTERNAL_BUTTONS, VID_EXT_EXTERNAL_BUTTONS})
            sensor->deleteValue(vid);
    });
    EXPECT_EQ(written(TID_EVENT_MGR, Side::Sensor, *sensor), "<channel/>");
}

TEST_F(CanSettingsTest, EventManagerBrightnessFollowsTheRule)
{
    const kelm::RCPtr<SetupItem> sensor = eventManagerSensor();
    const kelm::RCPtr<SetupItem> channel = eventManagerChannel(sensor);
    edit([&] {
        // One screen value and one light value are set and their counterparts left out, so the
        // written text shows that the settings are independent of each other.
        channel->insertValueT(VID_SCREEN_BRIGHT_DAY, std::uint8_t{80});
        channel->insertValueT(VID_SHIFTLIGHT_BRIGHT_NIGHT, std::uint8_t{10});
        channel->insertValueT(VID_USE_AIM_BEACON, std::uint8_t{1});
    });
    const std::string xml = written(TID_EVENT_MGR, Side::Channel, *channel);
    // Absent settings write no element.
    EXPECT_EQ(xml, "<channel><screen_bright_normal>80</screen_bright_normal>"
                   "<lights_bright_night>10</lights_bright_night><use_aim_beacon>1</use_aim_beacon></channel>");

    edit([&] {
        // This text changes one value, adds another and does not mention the rest.
        read(TID_EVENT_MGR, Side::Channel, *channel,
             "<channel><screen_bright_normal>90</screen_bright_normal>"
             "<screen_bright_night>20</screen_bright_night></channel>");
    });
    EXPECT_EQ(stored<std::uint8_t>(*channel, VID_SCREEN_BRIGHT_DAY), 90);
    EXPECT_EQ(stored<std::uint8_t>(*channel, VID_SCREEN_BRIGHT_NIGHT), 20);
    // Not mentioned in the text and therefore unchanged; a setting that was absent before is not
    // created either.
    EXPECT_EQ(stored<std::uint8_t>(*channel, VID_SHIFTLIGHT_BRIGHT_NIGHT), 10);
    EXPECT_FALSE(channel->hasValue(VID_SHIFTLIGHT_BRIGHT_DAY));
}

// An import of unchanged settings must not reach the store. That requires each setting to be
// compared with its stored value before it is written.
TEST_F(CanSettingsTest, ReadingWhatWasWrittenRecordsNothing)
{
    const kelm::RCPtr<SetupItem> request = requestChannel();
    const kelm::RCPtr<SetupItem> events = eventManagerSensor();
    const kelm::RCPtr<SetupItem> eventsChannel = eventManagerChannel(events);
    edit([&] {
        // The values cover the forms that are converted on the way, shifted, swapped and split
        // into bytes. A conversion that did not lead back to the same stored value would show up
        // as a new revision.
        request->insertValueT(VID_MILLISECS, std::uint16_t{50});
        CanRequestAccess(*request).setRequestId(0x18DAF110 | Extended);
        CanRequestAccess(*request).setRespondTo(0x7E8);
        CanRequestAccess(*request).setData(0x0102030405060708);
        setEventManagerCanId(*events, 0x1234 | Extended, VID_CANCODE, VID_EXT_CAN_CODE);
        setEventManagerCanId(*events, 0x123, VID_EXTERNAL_BUTTONS, VID_EXT_EXTERNAL_BUTTONS);
        eventsChannel->insertValueT(VID_SCREEN_BRIGHT_NIGHT, std::uint8_t{30});
    });
    struct Case
    {
        const char* what;
        std::uint16_t typeId;
        Side side;
        kelm::RCPtr<SetupItem> item;
    };
    const Case cases[] = {
        {"request", TID_CAN_TX_WAKEUP, Side::Channel, request},
        {"event manager sensor", TID_EVENT_MGR, Side::Sensor, events},
        {"event manager channel", TID_EVENT_MGR, Side::Channel, eventsChannel},
    };
    for (const Case& c : cases) {
        const std::string xml = written(c.typeId, c.side, *c.item);
        const std::int64_t revision = model().storage().revision();
        // Called outside edit on the very item the text came from, so the revision may not move at
        // all.
        read(c.typeId, c.side, *c.item, xml);
        EXPECT_EQ(model().storage().revision(), revision) << c.what << ": " << xml;
    }
}
