// CAN identifiers and request data in their stored forms, and the XML exchange of CAN
// transmit, CAN request and event manager channels.
#include "sensors/setup_canaccessors.h"
#include "sensors/setup_sensorkinds.h"
#include "sensors/setup_sensorproperties.h"
#include "support/test_setupchannelfixture.h"

#include "storage_ids.h"

#include "base/kelm_narrowcast.h"
#include "text/kelm_stringconvert.h"
#include "xml/kelm_archivexmldoc.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Checks how CAN identifiers and request bytes are stored in setup items and how the channel and
// sensor settings travel through XML. A test builds its items through the fixture, changes them
// inside edit(), and then compares the raw stored values, the accessors' answers or the written
// text. written() and read() go through one exchange(), which looks up the serializer by type id,
// so saving and loading take the same path. Several tests compare the storage revision before and
// after a call to show that storing an equal value records no change.
constexpr std::uint32_t Extended = CanIdentifier::ExtendedMark;

// Chooses which half of a kind's properties exchange() calls: serializeSensor for Sensor,
// serializeChannel for Channel. The event manager is the kind tested on both sides.
enum class Side
{
    Sensor,
    Channel,
};

} // namespace

// Adds to the setup fixture the makers for the three kinds of item and the XML helpers. The static
// helpers take the item as an argument and do not open an edit themselves, so a caller that
// expects changes wraps read() in edit().
class CanSettingsTest : public SetupChannelTest
{
protected:
    kelm::RCPtr<SetupItem> transmitChannel(const char* name = "Tx")
    {
        // The pointer returned by the call is a temporary that lives until the end of this
        // statement, so the new RCPtr takes hold of the item while it still exists.
        return kelm::RCPtr<SetupItem>(model().addChannelWithTID(TID_CAN_OUTPUT_SSR, kelm::String::fromUtf8(name)).get());
    }

    kelm::RCPtr<SetupItem> requestChannel(const char* name = "Request")
    {
        return kelm::RCPtr<SetupItem>(model().addChannelWithTID(TID_CAN_TX_WAKEUP, kelm::String::fromUtf8(name)).get());
    }

    kelm::RCPtr<SetupItem> eventManagerSensor()
    {
        // edit() hands back what the lambda returns, so the item is created, named and returned in
        // one step.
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
            // The reference is made to the sensor through its VID_NAME value, so the sensor must
            // have been created, and is named, before this channel is.
            channel->setReference(SensorReference, VID_NAME, *sensor);
            return channel;
        });
    }

    // The settings of the item as the setup's archive writes them inside a "channel" element
    // (a sensor element alike), without the XML declaration.
    static std::string written(std::uint16_t typeId, Side side, SetupItem& item)
    {
        // A Save archive makes the serializer write the item's values out; the same exchange()
        // call on a Load archive in read() stores them instead.
        kelm::ArchiveXmlDoc archive(kelm::Archive::Save);
        // Without newlines the result is a single line, which lets tests compare whole elements as
        // plain strings.
        archive.setNewlines(false);
        archive.beginElement(L"channel");
        exchange(archive, typeId, side, item);
        archive.endElement();
        std::string text;
        archive.toUtf8(text);
        // Cuts off whatever precedes the element. The search text has no closing bracket, so it
        // also finds the empty form "<channel/>". Were the element missing, find() would give npos
        // and substr() would throw std::out_of_range rather than return a wrong text.
        return text.substr(text.find("<channel"));
    }

    // Counterpart of written(): it opens the same "channel" element, so a text from written() can
    // be passed in unchanged. An exception from a malformed value leaves through here to the
    // caller, before endElement() is reached.
    static void read(std::uint16_t typeId, Side side, SetupItem& item, const std::string& xml)
    {
        kelm::ArchiveXmlDoc archive(kelm::Archive::Load);
        archive.parse(xml.data(), xml.data() + xml.size());
        archive.beginElement(L"channel");
        exchange(archive, typeId, side, item);
        archive.endElement();
    }

    // Into a new setup's channel of the same name and kind, made by make; the original setup
    // stays alive for comparisons.
    template <class Make>
    kelm::RCPtr<SetupItem> readIntoFreshSetup(std::uint16_t typeId, const std::string& xml, Make make)
    {
        // The order matters: the current setup is put away first, then replaced, and make() runs
        // last because the channel helpers add to the current model(). Called earlier, make()
        // would put its channel into the old setup.
        m_previous.push_back(m_model);
        useSetup(newSetupModel(DisplayType));
        const kelm::RCPtr<SetupItem> fresh = make();
        // The text is read as a channel, so this helper does not suit sensor settings.
        edit([&] { read(typeId, Side::Channel, *fresh, xml); });
        return fresh;
    }

private:
    // Returns void because a fatal GoogleTest assertion returns from its function without a value.
    // A type id without properties therefore fails the test here, before the pointer is used, but
    // the caller carries on with an empty element.
    static void exchange(kelm::ArchiveXmlDoc& archive, std::uint16_t typeId, Side side, SetupItem& item)
    {
        // The archive of a setup reaches the settings through the kind table.
        const SensorProperties* properties = findSensorKind(typeId).properties;
        ASSERT_NE(properties, nullptr) << typeId;
        if (side == Side::Channel)
            properties->serializeChannel(archive, item);
        else
            properties->serializeSensor(archive, item);
    }

    // Owns the replaced setups until the test ends. Without it, items of the first setup that a
    // test still compares against could lose their model.
    std::vector<std::shared_ptr<SetupModel>> m_previous;
};

// Runs one check over three encodings. Transmit shifts the identifier left, by 5 for standard and
// by 3 for extended: 0x100 becomes 0x2000 and 0x123 extended becomes 0x918. Respond-to shifts
// likewise and then swaps the bytes in each 16-bit half: 0x123 gives 0x2460, stored as 0x6024. The
// event manager swaps without shifting: 0x123 gives 0x2301.
TEST_F(CanSettingsTest, IdentifiersKeepOneStoredFormAndReadBack)
{
    const kelm::RCPtr<SetupItem> channel = transmitChannel();
    const kelm::RCPtr<SetupItem> events = eventManagerSensor();
    // The three stored forms, each over its item and its standard and extended value ids.
    struct Form
    {
        SetupItem& item;
        std::uint16_t standardVid;
        std::uint16_t extendedVid;
        std::function<void(std::uint32_t)> set;
        std::function<std::optional<std::uint32_t>()> get;
    };
    // Works on the same channel as the transmit form. The two do not disturb each other because
    // their identifiers lie under different value ids.
    CanRequestAccess request(*channel);
    const Form transmit{*channel, VID_CAN_OUTPUT, VID_EXT_CAN_OUTPUT,
                        [&](std::uint32_t id) { setCanTransmitIdentifier(*channel, id); },
                        [&] { return canTransmitIdentifier(*channel); }};
    const Form respondTo{*channel, VID_RESPOND_TO_CAN_CODE, VID_RESPOND_TO_EXT_CAN_CODE,
                         [&](std::uint32_t id) { request.setRespondTo(id); }, [&] { return request.respondTo(); }};
    const Form eventManager{
        *events, VID_CANCODE, VID_EXT_CAN_CODE,
        [&](std::uint32_t id) { writeCanIdValue(*events, id, VID_CANCODE, VID_EXT_CAN_CODE); },
        [&] { return readCanIdValue(*events, VID_CANCODE, VID_EXT_CAN_CODE); }};

    // The wide cases fill both 16-bit halves, which shows that the halves keep their places while
    // their bytes swap. For respond-to, 0x1ABCDEF7 shifted by 3 is 0xD5E6F7B8, stored as
    // 0xE6D5B8F7.
    struct Case
    {
        const char* what;
        const Form& form;
        std::uint32_t identifier;
        std::uint32_t stored;
    };
    const Case cases[] = {
        {"standard transmit", transmit, 0x100, 0x2000},
        {"largest standard transmit", transmit, 0x7FF, 0xFFE0},
        {"extended transmit", transmit, 0x123 | Extended, 0x918},
        {"largest extended transmit", transmit, 0x1FFFFFFF | Extended, 0xFFFFFFF8},
        {"standard respond-to", respondTo, 0x123, 0x6024},
        {"extended respond-to", respondTo, 0x1234 | Extended, 0xA091},
        {"wide extended respond-to", respondTo, 0x1ABCDEF7 | Extended, 0xE6D5B8F7},
        {"standard event manager", eventManager, 0x123, 0x2301},
        {"extended event manager", eventManager, 0x1234 | Extended, 0x3412},
        {"wide extended event manager", eventManager, 0x1ABCDEF7 | Extended, 0xBC1AF7DE},
    };
    for (const Case& c : cases) {
        const Form& form = c.form;
        // Both forms are planted with values that no case expects, so the setter has to overwrite
        // the one it uses and remove the other; a leftover would fail the hasValue check.
        edit([&] {
            form.item.insertValueT(form.standardVid, std::uint16_t{0x1111});
            form.item.insertValueT(form.extendedVid, std::uint32_t{0x2222});
            form.set(c.identifier);
        });
        const bool extended = (c.identifier & Extended) != 0;
        // The standard form is read as 16 bits and widened to the optional 32-bit type, so both
        // widths compare with the same field. A missing value stays empty and so differs from any
        // expected number.
        const std::optional<std::uint32_t> held =
            extended ? form.item.storedValueTP<std::uint32_t>(form.extendedVid)
                     : std::optional<std::uint32_t>(form.item.storedValueTP<std::uint16_t>(form.standardVid));
        EXPECT_EQ(held, c.stored) << c.what;
        EXPECT_FALSE(form.item.hasValue(extended ? form.standardVid : form.extendedVid)) << c.what;
        EXPECT_EQ(form.get(), c.identifier) << c.what;
    }
    // A request's identifier is stored as a transmit identifier.
    EXPECT_EQ(request.requestId(), canTransmitIdentifier(*channel));
    // The respond-to cases ran on this channel and the last one left an extended value, so an
    // identifier must be reported as present.
    EXPECT_TRUE(request.hasRespondTo());
}

// The pair over every width of identifier: the bytes stored, what reads back, and which value
// id is left. Each case starts from an item holding the opposite form (or both, or neither).
TEST_F(CanSettingsTest, CanIdValuesStoreTheirBigEndianHalvesAndReadBack)
{
    // One item serves every case, so each round deletes both values before planting its starting
    // state.
    const kelm::RCPtr<SetupItem> item = eventManagerSensor();
    // The form, or forms, an item holds before the write. Standard before an extended write, and
    // the reverse, shows that the old form is dropped; Neither shows that the value is created.
    enum class Before
    {
        Neither,
        Standard,
        Extended,
        Both,
    };
    // The field written is what goes in and read is what comes back; they differ where bits are
    // dropped. The bytes are in memory order, low half first and each half big-endian: 0x12345678
    // is kept as 56 78 12 34.
    struct Case
    {
        const char* what;
        Before before;
        std::uint32_t written;
        std::vector<std::uint8_t> bytes;
        std::uint32_t read;
    };
    const Case cases[] = {
        {"zero", Before::Neither, 0, {0x00, 0x00}, 0},
        {"one byte", Before::Extended, 0x7F, {0x00, 0x7F}, 0x7F},
        {"largest standard", Before::Both, 0x7FF, {0x07, 0xFF}, 0x7FF},
        // The low 16 bits are kept; reading masks to 11.
        {"standard beyond 11 bits", Before::Neither, 0xABCD, {0xAB, 0xCD}, 0x3CD},
        {"standard beyond 16 bits", Before::Extended, 0x12345, {0x23, 0x45}, 0x345},
        {"extended zero", Before::Standard, Extended, {0x00, 0x00, 0x00, 0x00}, Extended},
        {"extended", Before::Standard, 0x12345678 | Extended, {0x56, 0x78, 0x12, 0x34}, 0x12345678 | Extended},
        {"largest extended", Before::Both, 0x1FFFFFFF | Extended, {0xFF, 0xFF, 0x1F, 0xFF}, 0x3FFFFFFF},
        // Bits above 28 of an extended identifier are not stored.
        {"extended with high bits", Before::Neither, 0xFFFFFFFF, {0xFF, 0xFF, 0x1F, 0xFF}, 0x3FFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The mark is bit 29, just above the 29 identifier bits, which is why 0x1FFFFFFF with the
        // mark reads back as 0x3FFFFFFF. A number without the mark takes the standard path even
        // when it is too large: 0xABCD is stored whole and reads as 0xABCD & 0x7FF = 0x3CD.
        const bool extended = (c.written & Extended) != 0;
        edit([&] {
            item->deleteValue(VID_CANCODE);
            item->deleteValue(VID_EXT_CAN_CODE);
            if (c.before == Before::Standard || c.before == Before::Both)
                item->insertValueT(VID_CANCODE, std::uint16_t{0x1111});
            if (c.before == Before::Extended || c.before == Before::Both)
                item->insertValueT(VID_EXT_CAN_CODE, std::uint32_t{0x22222222});
        });
        // A separate edit from the one that prepares the item, so the write meets the planted
        // values as already stored.
        edit([&] { writeCanIdValue(*item, c.written, VID_CANCODE, VID_EXT_CAN_CODE); });
        std::vector<std::uint8_t> bytes;
        item->getBytes(extended ? VID_EXT_CAN_CODE : VID_CANCODE, bytes);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_FALSE(item->hasValue(extended ? VID_CANCODE : VID_EXT_CAN_CODE));
        bool found = false;
        EXPECT_EQ(readCanIdValue(*item, VID_CANCODE, VID_EXT_CAN_CODE, &found), c.read);
        EXPECT_TRUE(found);

        // The stored value again records nothing.
        const std::int64_t revision = model().storage().revision();
        // The number is the original one, not the one read back, so the write must compare in the
        // stored form: 0xFFFFFFFF has to be recognised as equal to the bytes FF FF 1F FF already
        // held.
        edit([&] { writeCanIdValue(*item, c.written, VID_CANCODE, VID_EXT_CAN_CODE); });
        EXPECT_EQ(model().storage().revision(), revision);
    }

    // Both held: the standard one answers.
    edit([&] {
        item->insertValueT(VID_CANCODE, std::uint16_t{0x2301});
        item->insertValueT(VID_EXT_CAN_CODE, std::uint32_t{0x78563412});
    });
    // 0x2301 with its bytes swapped is 0x123. The precedence is opposite to that of the transmit
    // identifier, where an extended value overrides the standard one.
    EXPECT_EQ(readCanIdValue(*item, VID_CANCODE, VID_EXT_CAN_CODE), 0x123u);

    // A value of another size (a stored file's) reads as absent, never past its bytes.
    edit([&] {
        // The standard value has to go first, since it would answer before the two-byte extended
        // value is looked at.
        item->deleteValue(VID_CANCODE);
        const std::uint8_t shortValue[] = {0x12, 0x34};
        item->setValue(VID_EXT_CAN_CODE, shortValue, sizeof shortValue);
    });
    // Starts as true so that the check below proves the call sets the flag to false, not that it
    // was left alone.
    bool found = true;
    EXPECT_EQ(readCanIdValue(*item, VID_CANCODE, VID_EXT_CAN_CODE, &found), 0u);
    EXPECT_FALSE(found);
}

TEST_F(CanSettingsTest, AbsentIdentifiersReadAsNothing)
{
    const kelm::RCPtr<SetupItem> channel = transmitChannel();
    // Removes a standard identifier in case the new channel came with one, so that the read below
    // meets an absent value.
    edit([&] { channel->deleteValue(VID_CAN_OUTPUT); });
    EXPECT_EQ(canTransmitIdentifier(*channel), 0u);
    const CanRequestAccess request(*channel);
    EXPECT_FALSE(request.hasRespondTo());
    EXPECT_EQ(request.respondTo(), 0u);
    EXPECT_EQ(request.data(), 0u);
    // With no count given by this test, the accessor is expected to answer 8, a full set of data
    // bytes, whereas absent data reads as 0.
    EXPECT_EQ(request.byteCount(), 8);
    bool found = true;
    // A reader that gets 0 cannot tell an absent identifier from a stored zero; the found flag is
    // what separates the two.
    EXPECT_EQ(readCanIdValue(*eventManagerSensor(), VID_EXTERNAL_BUTTONS, VID_EXT_EXTERNAL_BUTTONS, &found), 0u);
    EXPECT_FALSE(found);
}

// The match a scan over a port's signals asks for answers as the identifier reads, for every
// stored form: neither value, a standard word with its five low bits set, an extended value
// beside a standard word (which it overrides), and identifiers beyond the standard range.
TEST_F(CanSettingsTest, TransmitIdentifierMatchesAnswerAsTheIdentifierReads)
{
    const kelm::RCPtr<SetupItem> channel = transmitChannel();
    // An empty optional means the value is deleted, which differs from a stored 0: an extended 0
    // still overrides the standard word beside it, so the identifier then reads as 0 with the
    // extended mark.
    struct Stored
    {
        const char* what;
        std::optional<std::uint16_t> standard;
        std::optional<std::uint32_t> extended;
    };
    // The standard word holds the identifier in its upper 11 bits: 0x8000 >> 5 and 0x801F >> 5
    // both give 0x400, and 0xFFFF gives 0x7FF. A match on the whole word would miss the second.
    const Stored states[] = {
        {"neither", std::nullopt, std::nullopt},
        {"standard", 0x8000, std::nullopt},
        {"standard with its low bits set", 0x801F, std::nullopt},
        {"standard 0", 0x0000, std::nullopt},
        {"largest standard", 0xFFFF, std::nullopt},
        {"extended", std::nullopt, 0x400u << 3},
        {"extended beside a standard word", 0x8000, 0x400u << 3},
        {"extended 0 beside a standard word", 0x8000, 0u},
    };
    // 0x800 and 0x10000 catch a match that shifts the wanted identifier into 16 bits: 0x800 << 5
    // is 0x10000, which truncates to 0 and would wrongly equal a stored standard 0. The last two
    // differ from 0 and 0x400 by the mark alone.
    const std::uint32_t identifiers[] = {0, 0x400, 0x401, 0x7FF, 0x800, 0x10000, Extended, 0x400 | Extended};
    for (const Stored& state : states) {
        edit([&] {
            channel->deleteValue(VID_CAN_OUTPUT);
            channel->deleteValue(VID_EXT_CAN_OUTPUT);
            if (state.standard)
                channel->insertValueT(VID_CAN_OUTPUT, *state.standard);
            if (state.extended)
                channel->insertValueT(VID_EXT_CAN_OUTPUT, *state.extended);
        });
        // The expected answer comes from canTransmitIdentifier() itself, so the two functions are
        // held to agree with one another; the decoding is pinned by other tests. With neither
        // value stored the identifier reads 0, so asking for 0 must match.
        for (const std::uint32_t identifier : identifiers)
            EXPECT_EQ(hasTransmitIdentifier(*channel, identifier), canTransmitIdentifier(*channel) == identifier)
                << state.what << ", identifier " << std::hex << identifier;
    }
}

TEST_F(CanSettingsTest, RequestBytesReplaceOneByteEach)
{
    const kelm::RCPtr<SetupItem> channel = requestChannel();
    CanRequestAccess request(*channel);
    edit([&] {
        // Byte 0 is the lowest byte of the number, here 0x11, and byte 7 the highest, 0x88.
        // Position 10 falls on byte 2 and replaces 0x33, giving 0xBB77665544CC22AA.
        request.setData(0x8877665544332211);
        request.setByte(0, 0xAA);
        request.setByte(7, 0xBB);
        // Byte positions count modulo 8, as the ninth byte of a text does.
        request.setByte(10, 0xCC);
        request.setRequestId(0x7DF);
    });
    EXPECT_EQ(*channel->storedValueTP<std::uint64_t>(VID_RAW_VALUE_64), 0xBB77665544CC22AAu);
    EXPECT_EQ(request.byte(2), 0xCC);
    EXPECT_EQ(request.byte(9), 0x22);

    // An unchanged identifier or byte records nothing.
    const std::int64_t revision = model().storage().revision();
    // Both calls store what is already there. The identifier goes through its getter first, so
    // this also shows that reading and writing back lands on the same stored form.
    request.setByte(0, 0xAA);
    request.setRequestId(request.requestId());
    EXPECT_EQ(model().storage().revision(), revision);
}

// The number of hex digits picks the form, not the size of the number: "#123" is standard and
// stored as 0x123 << 5 = 0x2460, while "#0123" is extended and stored as 0x123 << 3 = 0x918. Three
// digits above 7FF, as in "#800", are refused rather than taken as extended.
TEST_F(CanSettingsTest, TransmitIdentifierTextsReadIntoOneStoredForm)
{
    struct Case
    {
        const char* xml;
        std::optional<std::uint16_t> standard;
        std::optional<std::uint32_t> extended;
    };
    // The channel holds both stored forms before each read: an identifier keeps only its own.
    constexpr std::uint16_t StandardBefore = 0x1111;
    // Neither planted value equals an expected result, so a refused text is recognised by both
    // being intact and an accepted one by its own form replaced and the other gone.
    constexpr std::uint32_t ExtendedBefore = 0x2222;
    const Case cases[] = {
        {"<channel><can_id>#100</can_id></channel>", 0x2000, std::nullopt},
        {"<channel><can_id>#123</can_id></channel>", 0x2460, std::nullopt},
        {"<channel><can_id>#7FF</can_id></channel>", 0xFFE0, std::nullopt},
        {"<channel><can_id>#0123</can_id></channel>", std::nullopt, 0x918},
        {"<channel><can_id>#00000123</can_id></channel>", std::nullopt, 0x918},
        {"<channel><can_id> #0000007f </can_id></channel>", std::nullopt, 0x3F8},
        // Not identifiers: nothing changes.
        {"<channel><can_id>123</can_id></channel>", StandardBefore, ExtendedBefore},
        {"<channel><can_id>#</can_id></channel>", StandardBefore, ExtendedBefore},
        {"<channel><can_id>#G12</can_id></channel>", StandardBefore, ExtendedBefore},
        {"<channel><can_id>#800</can_id></channel>", StandardBefore, ExtendedBefore},
        {"<channel/>", StandardBefore, ExtendedBefore},
    };
    const kelm::RCPtr<SetupItem> channel = transmitChannel();
    for (const Case& c : cases) {
        edit([&] {
            channel->insertValueT(VID_CAN_OUTPUT, StandardBefore);
            channel->insertValueT(VID_EXT_CAN_OUTPUT, ExtendedBefore);
            read(TID_CAN_OUTPUT_SSR, Side::Channel, *channel, c.xml);
        });
        EXPECT_EQ(channel->storedValueTP<std::uint16_t>(VID_CAN_OUTPUT), c.standard) << c.xml;
        EXPECT_EQ(channel->storedValueTP<std::uint32_t>(VID_EXT_CAN_OUTPUT), c.extended) << c.xml;
    }
}

// A standard identifier is written with three upper-case hex digits and an extended one with
// eight, zeros filled in front. The padding carries meaning, because reading tells the forms apart
// by the digit count: 0x123 extended must become "#00000123", not "#123". A channel without an
// identifier writes "#000".
TEST_F(CanSettingsTest, TransmitIdentifierIsAlwaysWritten)
{
    struct Case
    {
        std::optional<std::uint32_t> identifier;
        const char* text;
    };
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
                channel->deleteValue(VID_CAN_OUTPUT);
                channel->deleteValue(VID_EXT_CAN_OUTPUT);
            }
        });
        EXPECT_NE(written(TID_CAN_OUTPUT_SSR, Side::Channel, *channel).find(c.text), std::string::npos) << c.text;
    }
}

TEST_F(CanSettingsTest, TransmitChannelRoundTripsIntoAFreshSetup)
{
    // The two sources differ in kind so that both ways of writing an input are covered: the output
    // is written by name alone, the raw source with its type id as an attribute.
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
        // The factor and offset are fractional and negative and the unit is not plain ASCII, so
        // the deep comparison further down also checks that these survive the trip through UTF-8
        // text.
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
    EXPECT_NE(xml.find("<signal><byte_pos>4</byte_pos><input type=\"" + std::to_string(TID_SOURCE) + "\">Raw</input>"),
              std::string::npos)
        << xml;

    // The lambda runs once the new setup is in place, so its sources are new items with the old
    // names. They are created before the text is read, which names its inputs and does not contain
    // them.
    const kelm::RCPtr<SetupItem> fresh = readIntoFreshSetup(TID_CAN_OUTPUT_SSR, xml, [&] {
        // The inputs come over with the setup.
        output("Oil");
        rawSource("Raw");
        const kelm::RCPtr<SetupItem> item = transmitChannel();
        // Signals the channel had before the import go.
        edit([&] {
            // Three signals at position 7 against two in the text: if the read appended or merged,
            // the deep comparison would find extra or different children.
            for (int i = 0; i < 3; ++i)
                item->insertChild(TID_GROUP, -1)->insertValueT(VID_POS, std::uint16_t{7});
        });
        return item;
    });
    EXPECT_TRUE(fresh->isEqualDeep(*channel));
    EXPECT_EQ(written(TID_CAN_OUTPUT_SSR, Side::Channel, *fresh), xml);

    // A channel element without "signals" leaves no signal.
    edit([&] { read(TID_CAN_OUTPUT_SSR, Side::Channel, *fresh, "<channel><can_id>#100</can_id></channel>"); });
    EXPECT_EQ(fresh->childCount(TID_GROUP), 0);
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
        // With a count of 3, the lowest three bytes are written, lowest first: 01 02 A0. The 0x55
        // bytes above them are there to show that they do not reach the text.
        request.setData(0x5555555555A00201);
    });
    const std::string xml = written(TID_CAN_TX_WAKEUP, Side::Channel, *channel);
    EXPECT_EQ(xml, "<channel><can_port>1</can_port><rate>100</rate><dlc>3</dlc><can_id>#7DF</can_id>"
                   "<rsp_can_id>#18DAF110</rsp_can_id><bytes>01 02 A0</bytes></channel>");

    // Only the bytes the count names travel, so the rest of a fresh channel's data stays.
    const kelm::RCPtr<SetupItem> fresh = readIntoFreshSetup(TID_CAN_TX_WAKEUP, xml, [&] { return requestChannel(); });
    EXPECT_EQ(written(TID_CAN_TX_WAKEUP, Side::Channel, *fresh), xml);
    // The bytes above the third are 0 here because the fresh channel had no data of its own, so
    // the original's 0x55 bytes must not appear.
    EXPECT_EQ(CanRequestAccess(*fresh).data(), 0xA00201u);
    EXPECT_EQ(*fresh->storedValueTP<std::uint32_t>(VID_RESPOND_TO_EXT_CAN_CODE),
              *channel->storedValueTP<std::uint32_t>(VID_RESPOND_TO_EXT_CAN_CODE));

    // Without a respond-to identifier there is no "rsp_can_id"; without bytes an empty text.
    edit([&] {
        // Deleting the extended value is enough to remove the identifier, since 0x18DAF110 was
        // stored in that form and the setter keeps one form.
        fresh->deleteValue(VID_RESPOND_TO_EXT_CAN_CODE);
        fresh->insertValueT(VID_CAN_DLC, std::uint8_t{0});
    });
    EXPECT_EQ(written(TID_CAN_TX_WAKEUP, Side::Channel, *fresh),
              "<channel><can_port>1</can_port><rate>100</rate><dlc>0</dlc><can_id>#7DF</can_id><bytes></bytes></channel>");
}

// Tokens are hex, of one or two digits and either case, split at any run of spaces. They replace
// bytes from the lowest upwards and leave the rest: 1, 2 and A0 over 0x8877665544332211 give
// 0x8877665544A00201.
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
            // The count is 2 while several cases carry more tokens, which shows that reading takes
            // every token whatever the count says.
            channel->insertValueT(VID_CAN_DLC, std::uint8_t{2});
            read(TID_CAN_TX_WAKEUP, Side::Channel, *channel, std::string("<channel>") + c.bytes + "</channel>");
        });
        EXPECT_EQ(request.data(), c.data) << c.bytes;
        // Reading the bytes never changes their count.
        EXPECT_EQ(request.byteCount(), 2) << c.bytes;
    }
}

// The middle token, 100, is 0x100 and does not fit a byte. Had the first token been stored before
// the second was checked, the data would be 0x1101 in place of 0x1122, so the whole text must
// convert before a byte is replaced.
TEST_F(CanSettingsTest, ARequestByteAboveFFRaisesTheNarrowingErrorAndKeepsTheData)
{
    const kelm::RCPtr<SetupItem> channel = requestChannel();
    CanRequestAccess request(*channel);
    edit([&] {
        request.setRequestId(0x100);
        request.setData(0x1122);
    });
    // Stays empty when nothing is thrown, so the comparison below also fails if the bad token is
    // accepted.
    std::string message;
    try {
        edit([&] {
            read(TID_CAN_TX_WAKEUP, Side::Channel, *channel,
                 "<channel><can_id>#456</can_id><bytes>01 100 03</bytes></channel>");
        });
    } catch (const kelm::narrow_cast_error& e) {
        message = e.what();
    }
    // The message is compared character by character, including the calling convention and type
    // names, so a change to the template arguments of the cast would show up here.
    EXPECT_EQ(message, "unsigned char __cdecl kelm::narrow_cast<unsigned char,unsigned __int64>(unsigned __int64) failed");
    // The identifier read before the bad token stays; no byte of the text is taken.
    EXPECT_EQ(request.requestId(), 0x456u);
    EXPECT_EQ(request.data(), 0x1122u);
}

// Each text may name one identifier, both or none, and an identifier it does not name, or names
// without the leading "#", keeps its stored form. For example, 1FFFFFFF has the halves 1FFF and
// FFFF, whose swapped bytes give 0xFF1FFFFF.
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
        // Restores the same starting state for each case, with one identifier extended and one
        // standard, so that either can be seen to change form or to stay.
        edit([&] {
            writeCanIdValue(*sensor, 0x1234 | Extended, VID_CANCODE, VID_EXT_CAN_CODE);
            writeCanIdValue(*sensor, 0x123, VID_EXTERNAL_BUTTONS, VID_EXT_EXTERNAL_BUTTONS);
        });
        // True for the first case alone. The starting state is the same every time, so checking
        // its text once is enough; the check stands before the read because the read may change
        // that state.
        if (c.pageSelect) {
            // What is written from the stored form reads back unchanged.
            EXPECT_EQ(written(TID_EVENT_MGR, Side::Sensor, *sensor),
                      "<channel><legacy_page_select_id>#00001234</legacy_page_select_id>"
                      "<external_buttons_id>#123</external_buttons_id></channel>");
        }
        edit([&] { read(TID_EVENT_MGR, Side::Sensor, *sensor, c.xml); });
        EXPECT_EQ(sensor->storedValueTP<std::uint16_t>(VID_CANCODE), c.pageSelect) << c.xml;
        EXPECT_EQ(sensor->storedValueTP<std::uint32_t>(VID_EXT_CAN_CODE), c.extendedPageSelect) << c.xml;
        EXPECT_EQ(sensor->storedValueTP<std::uint16_t>(VID_EXTERNAL_BUTTONS), c.buttons) << c.xml;
        EXPECT_EQ(sensor->storedValueTP<std::uint32_t>(VID_EXT_EXTERNAL_BUTTONS), c.extendedButtons) << c.xml;
    }
    // The last case was an empty element, so the sensor still holds the identifier planted before
    // it, and the accessor must decode it with its mark.
    EXPECT_EQ(readCanIdValue(*sensor, VID_CANCODE, VID_EXT_CAN_CODE), 0x1234 | Extended);

    // A sensor without the identifiers writes neither.
    edit([&] {
        // Both forms of both identifiers are deleted, as either form alone would still be written.
        // Unlike the transmit channel, which writes "#000", the sensor then produces an empty
        // element.
        for (const std::uint16_t vid : {VID_CANCODE, VID_EXT_CAN_CODE, VID_EXTERNAL_BUTTONS, VID_EXT_EXTERNAL_BUTTONS})
            sensor->deleteValue(vid);
    });
    EXPECT_EQ(written(TID_EVENT_MGR, Side::Sensor, *sensor), "<channel/>");
}

// Shows which element stands for which value: "normal" in the text is DAY in the value ids, and
// "lights" is SHIFTLIGHT. Reading stores the elements present and leaves the other values as they
// were, so the night value of 10 survives a text that does not mention it.
TEST_F(CanSettingsTest, EventManagerBrightnessFollowsTheRule)
{
    const kelm::RCPtr<SetupItem> sensor = eventManagerSensor();
    const kelm::RCPtr<SetupItem> channel = eventManagerChannel(sensor);
    edit([&] {
        channel->insertValueT(VID_SCREEN_BRIGHT_DAY, std::uint8_t{80});
        channel->insertValueT(VID_SHIFTLIGHT_BRIGHT_NIGHT, std::uint8_t{10});
        channel->insertValueT(VID_USE_AIM_BEACON, std::uint8_t{1});
    });
    const std::string xml = written(TID_EVENT_MGR, Side::Channel, *channel);
    // Absent settings write no element.
    EXPECT_EQ(xml, "<channel><screen_bright_normal>80</screen_bright_normal>"
                   "<lights_bright_night>10</lights_bright_night><use_aim_beacon>1</use_aim_beacon></channel>");

    edit([&] {
        read(TID_EVENT_MGR, Side::Channel, *channel,
             "<channel><screen_bright_normal>90</screen_bright_normal>"
             "<screen_bright_night>20</screen_bright_night></channel>");
    });
    EXPECT_EQ(channel->storedValueTP<std::uint8_t>(VID_SCREEN_BRIGHT_DAY), 90);
    EXPECT_EQ(channel->storedValueTP<std::uint8_t>(VID_SCREEN_BRIGHT_NIGHT), 20);
    EXPECT_EQ(channel->storedValueTP<std::uint8_t>(VID_SHIFTLIGHT_BRIGHT_NIGHT), 10);
    EXPECT_FALSE(channel->hasValue(VID_SHIFTLIGHT_BRIGHT_DAY));
}

// Covers the serializers as a whole: every value they read must be compared with the stored one
// before it is written. The identifiers mix standard and extended forms so that a needless switch
// between forms would also raise the revision.
TEST_F(CanSettingsTest, ReadingWhatWasWrittenRecordsNothing)
{
    const kelm::RCPtr<SetupItem> request = requestChannel();
    const kelm::RCPtr<SetupItem> events = eventManagerSensor();
    const kelm::RCPtr<SetupItem> eventsChannel = eventManagerChannel(events);
    edit([&] {
        request->insertValueT(VID_MILLISECS, std::uint16_t{50});
        CanRequestAccess(*request).setRequestId(0x18DAF110 | Extended);
        CanRequestAccess(*request).setRespondTo(0x7E8);
        CanRequestAccess(*request).setData(0x0102030405060708);
        writeCanIdValue(*events, 0x1234 | Extended, VID_CANCODE, VID_EXT_CAN_CODE);
        writeCanIdValue(*events, 0x123, VID_EXTERNAL_BUTTONS, VID_EXT_EXTERNAL_BUTTONS);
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
        // Taken after the text is produced, so the comparison measures the read alone.
        const std::int64_t revision = model().storage().revision();
        // Called outside edit(), since reading back a channel's own text is expected to change
        // nothing.
        read(c.typeId, c.side, *c.item, xml);
        EXPECT_EQ(model().storage().revision(), revision) << c.what << ": " << xml;
    }
}

// A number that cannot be read stops the read with the archive's error; what was read before it
// stays stored, what comes after it is not read.
TEST_F(CanSettingsTest, AMalformedNumberStopsTheReadWithTheEarlierSettingsKept)
{
    // The bad value sits between the settings in kept and the one in untouched, which makes the
    // reading order visible. The limits tested are those of the stored widths: 256 does not fit 8
    // bits and 70000 does not fit 16.
    struct Case
    {
        const char* what;
        std::uint16_t typeId;
        Side side;
        const char* xml;
        // The values the read must leave, each with the value id's width.
        std::vector<std::pair<std::uint16_t, std::uint64_t>> kept;
        // A value the read must not reach.
        std::uint16_t untouched;
    };
    const Case cases[] = {
        {"transmit rate not a number", TID_CAN_OUTPUT_SSR, Side::Channel,
         "<channel><can_id>#123</can_id><can_port>1</can_port><rate>fast</rate><dlc>4</dlc></channel>",
         {{VID_CAN_OUTPUT, 0x2460}, {VID_CAN_PORT, 1}}, VID_CAN_DLC},
        {"transmit port beyond 8 bits", TID_CAN_OUTPUT_SSR, Side::Channel,
         "<channel><can_id>#00000123</can_id><can_port>256</can_port><rate>3</rate></channel>",
         {{VID_EXT_CAN_OUTPUT, 0x918}}, VID_ABS_RATE},
        {"request rate beyond 16 bits", TID_CAN_TX_WAKEUP, Side::Channel,
         "<channel><can_port>1</can_port><rate>70000</rate><dlc>4</dlc></channel>", {{VID_CAN_PORT, 1}}, VID_CAN_DLC},
        {"event manager brightness not a number", TID_EVENT_MGR, Side::Channel,
         "<channel><screen_bright_normal>90</screen_bright_normal><screen_bright_night>dim</screen_bright_night>"
         "<lights_bright_normal>50</lights_bright_normal></channel>",
         {{VID_SCREEN_BRIGHT_DAY, 90}}, VID_SHIFTLIGHT_BRIGHT_DAY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh item for each case, so values kept by one case cannot pass for those of the
        // next.
        const kelm::RCPtr<SetupItem> item = c.typeId == TID_CAN_OUTPUT_SSR  ? transmitChannel(c.what)
                                            : c.typeId == TID_CAN_TX_WAKEUP ? requestChannel(c.what)
                                                                            : eventManagerChannel(eventManagerSensor());
        // Clears a value the new item may already hold; its absence after the read then proves
        // that the read stopped before it.
        edit([&] { item->deleteValue(c.untouched); });
        // The exception has to pass through edit() as well, and the values stored before it must
        // survive that; they are checked next.
        EXPECT_THROW(edit([&] { read(c.typeId, c.side, *item, c.xml); }), kelm::BadStringConversion);
        for (const auto& [vid, value] : c.kept) {
            std::vector<std::uint8_t> bytes;
            item->getBytes(vid, bytes);
            std::uint64_t held = 0;
            // Builds the number from the lowest byte up, so values of one, two or four bytes go
            // through the same comparison: 60 24 gives 0x2460.
            for (std::size_t i = 0; i < bytes.size(); ++i)
                held |= std::uint64_t{bytes[i]} << (8 * i);
            EXPECT_EQ(held, value) << vid;
        }
        EXPECT_FALSE(item->hasValue(c.untouched));
    }

    // A signal's malformed setting leaves the signals read before it.
    const kelm::RCPtr<SetupItem> transmit = transmitChannel("Signals");
    // 4294967296 is 2 to the power of 32, one more than 32 bits can hold, so the second signal's
    // position fails to convert after the first signal is complete.
    EXPECT_THROW(edit([&] {
                     read(TID_CAN_OUTPUT_SSR, Side::Channel, *transmit,
                          "<channel><signals><signal><byte_pos>2</byte_pos></signal>"
                          "<signal><byte_pos>4294967296</byte_pos></signal></signals></channel>");
                 }),
                 kelm::BadStringConversion);
    // At least one, not exactly one: the test leaves open whether the signal that failed remains
    // as a child. The assertion is fatal because the next line uses the first child.
    ASSERT_GE(transmit->childCount(TID_GROUP), 1);
    EXPECT_EQ(transmit->childAt(TID_GROUP, 0)->storedValueTP<std::uint16_t>(VID_POS), 2);
}
