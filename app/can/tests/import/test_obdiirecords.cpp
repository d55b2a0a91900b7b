// What OBDII message names and identifiers describe, the PID bitmap of an ECU, and the
// database conventions of OBDII databases (bus speed, ECU addresses, the default node's name).
#include "can/setup_obdiirecords.h"

#include "sdb_database.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using namespace sdb::dbc;

// Both readings of a name are covered: with the marker _OBDXX_ the tokens after it set the fields
// and the PID comes from 24 bits of the identifier, without it the identifier alone decides.
TEST(ObdiiPidDescriptor, NamesAndIdentifiersGiveTheirRecords)
{
    struct Case
    {
        const char* name;
        std::uint32_t id;
        bool hidden;
        std::int64_t mode;
        std::uint16_t size;
        std::int64_t pid;
        const char* base;
    };
    // 0x40C is 0x400 + 0x00C, so it is hidden with PID 12, while 0x80C merely loses its upper bit.
    // "A_OBDXX" lacks the closing underscore and is therefore a plain name. Size 999 wraps to 231.
    const Case cases[] = {
        {"FuelRate_OBDXX_M22_L2", 0xF40C, false, 0x22, 2, 0xF40C, "FuelRate"},
        {"FuelRate_OBDXX_M22_L2_H", 0xF40C, true, 0x22, 2, 0xF40C, "FuelRate"},
        {"FuelRate_OBDXX_M22_X5_L2", 0xF40C, false, 0x22, 2, 0xF40C, "FuelRate"},
        // Empty tokens are skipped; the PID keeps 24 bits of the identifier.
        {"A_OBDXX___L3__", 0xFFFFFFFF, false, 1, 3, 0xFFFFFF, "A"},
        // The first marker ends the base; a later one is a token like any other.
        {"A_OBDXX_M10_OBDXX_L4", 0x10, false, 0x10, 4, 0x10, "A"},
        {"_OBDXX_", 0x123, false, 1, 0, 0x123, ""},
        // Beyond their 8 bits: the mode saturates, the size wraps.
        {"Big_OBDXX_M1234567890ABCDEF1234567890ABCDEF12345678", 1, false, 0xFF, 0, 1, "Big"},
        {"Long_OBDXX_L999", 1, false, 1, 999 & 0xFF, 1, "Long"},
        {"Neg_OBDXX_M-1", 1, false, 0xFF, 0, 1, "Neg"},
        // Plain names: the PID in the low 10 bits, bit 0x400 hides it.
        {"EngineSpeed", 0x40C, true, 1, 0, 0x00C, "EngineSpeed"},
        {"EngineSpeed", 0x30C, false, 1, 0, 0x30C, "EngineSpeed"},
        {"A_OBDXX", 0x80C, false, 1, 0, 0x00C, "A_OBDXX"},
        {"", 0, false, 1, 0, 0, ""},
    };
    for (const Case& c : cases) {
        const ObdiiPidDescriptor d = parsePidDescriptor(c.name, c.id);
        EXPECT_EQ(d.hidden, c.hidden) << c.name;
        // Mode and size end within 8 bits here, whereas applyObdiiNameToken by itself can leave a
        // mode of -2 or LONG_MAX.
        EXPECT_EQ(d.mode, c.mode) << c.name;
        EXPECT_EQ(d.size, c.size) << c.name;
        EXPECT_EQ(d.pid, c.pid) << c.name;
        EXPECT_EQ(d.baseName, c.base) << c.name;
    }
}

TEST(ObdiiEcu, BitmapBitsStandForPidsOneTo256)
{
    struct Case
    {
        int pid;
        std::size_t byte;
        std::uint8_t mask;
    };
    // PID p has byte (p - 1) / 8 and mask 0x80 >> ((p - 1) % 8). PID 9 thus opens byte 1 with
    // 0x80, and PID 256 ends byte 31 with 0x01.
    for (const Case c : {Case{1, 0, 0x80}, Case{8, 0, 0x01}, Case{9, 1, 0x80}, Case{32, 3, 0x01}, Case{256, 31, 0x01}}) {
        ObdiiEcu ecu;
        ecu.setPidSupported(c.pid);
        ObdiiEcu expected;
        expected.pidBitmap[c.byte] = c.mask;
        EXPECT_EQ(ecu.pidBitmap, expected.pidBitmap) << c.pid;
        EXPECT_TRUE(ecu.supportsPid(c.pid)) << c.pid;
        // The neighbouring PID must stay clear. PID 1 has no valid one below it, so 2 is asked
        // instead.
        EXPECT_FALSE(ecu.supportsPid(c.pid == 1 ? 2 : c.pid - 1)) << c.pid;
    }
    ObdiiEcu all;
    // With every bit set, a refusal can only come from the range check, not from a clear bit.
    all.pidBitmap.fill(0xFF);
    EXPECT_FALSE(all.supportsPid(0));
    EXPECT_FALSE(all.supportsPid(257));
    EXPECT_FALSE(all.supportsPid(-1));
}

TEST(ObdiiRecords, IdentifierTexts)
{
    // The flag selects the width, three digits without it and eight with it, and is itself left
    // out of the text.
    EXPECT_EQ(obdiiCanIdText(0x7E8), "0x7E8");
    EXPECT_EQ(obdiiCanIdText(0x5), "0x005");
    EXPECT_EQ(obdiiCanIdText(0x18DAF110 | ObdiiExtendedFlag), "0x18DAF110");
    EXPECT_EQ(obdiiCanIdText(0x5 | ObdiiExtendedFlag), "0x00000005");
}

// Sets attributes the way a loaded database carries them and reads them back through the OBDII
// helpers. The bus speed belongs to the database itself, the address to a node.
class ObdiiDatabaseConventions : public ::testing::Test
{
protected:
    void setSpeed(const AttributeValue& value)
    {
        // A value needs its definition first, and the definition takes the type of the value.
        // Tests with another type of speed therefore use a new database.
        AttributeDef* def = database.findOrCreateAttributeDef(ObjectType::Network, "BUS_SPEED_KHZ", value.type);
        Database::attributeValue(database.attributes(), *def, value);
    }
    // In a database of its own: one definition has one value type.
    static std::uint32_t addressOf(const AttributeValue& value)
    {
        Database own;
        // The node belongs to the local database and goes with it; only the number leaves the
        // function.
        Node& node = own.addNetwork().addNode();
        node.setName("Vector__XXX");
        AttributeDef* def = own.findOrCreateAttributeDef(ObjectType::Node, "ECU_ADDRESS", value.type);
        Database::attributeValue(node.attributes(), *def, value);
        return obdiiEcuAddress(node);
    }

    Database database;
};

TEST_F(ObdiiDatabaseConventions, BusSpeedIsTheDatabasesOwnValue)
{
    // Has to come before setSpeed, while the database has no speed, to see the default of 500.
    EXPECT_EQ(obdiiBusSpeedKhz(database), 500) << "absent";
    setSpeed(AttributeValue::fromInt(250));
    EXPECT_EQ(obdiiBusSpeedKhz(database), 250);
    Database reals;
    AttributeDef* def = reals.findOrCreateAttributeDef(ObjectType::Network, "BUS_SPEED_KHZ", AttributeType::Float);
    Database::attributeValue(reals.attributes(), *def, AttributeValue::fromFloat(999.9));
    EXPECT_EQ(obdiiBusSpeedKhz(reals), 999) << "truncated";
    Database huge;
    def = huge.findOrCreateAttributeDef(ObjectType::Network, "BUS_SPEED_KHZ", AttributeType::Float);
    Database::attributeValue(huge.attributes(), *def, AttributeValue::fromFloat(1e300));
    (void)obdiiBusSpeedKhz(huge);   // any 16-bit value, no error
    Database text;
    def = text.findOrCreateAttributeDef(ObjectType::Network, "BUS_SPEED_KHZ", AttributeType::String);
    Database::attributeValue(text.attributes(), *def, AttributeValue::fromString("250"));
    EXPECT_EQ(obdiiBusSpeedKhz(text), 500) << "a text is no speed";
    Database wide;
    def = wide.findOrCreateAttributeDef(ObjectType::Network, "BUS_SPEED_KHZ", AttributeType::Int);
    // 0x10000 + 125 needs 17 bits; the low 16 hold 125.
    Database::attributeValue(wide.attributes(), *def, AttributeValue::fromInt(0x10000 + 125));
    EXPECT_EQ(obdiiBusSpeedKhz(wide), 125) << "16 bits";
}

TEST_F(ObdiiDatabaseConventions, EcuAddressesAndTheDefaultNodesName)
{
    EXPECT_EQ(addressOf(AttributeValue::fromInt(2024)), 0x7E8u);
    EXPECT_EQ(addressOf(AttributeValue::fromInt(0x800 + 5)), 5u) << "standard keeps 11 bits";
    // A negative value counts as extended and keeps its low 29 bits. For -1 these are all set; for
    // the smallest 64-bit integer they are all clear, which leaves the flag alone.
    EXPECT_EQ(addressOf(AttributeValue::fromInt(-1)), 0x1FFFFFFFu | ObdiiExtendedFlag);
    EXPECT_EQ(addressOf(AttributeValue::fromInt(std::numeric_limits<std::int64_t>::min())), ObdiiExtendedFlag);
    // The fraction is cut off: rounding would give 2025, which is 0x7E9.
    EXPECT_EQ(addressOf(AttributeValue::fromFloat(2024.7)), 0x7E8u);
    EXPECT_EQ(addressOf(AttributeValue::fromString("2024")), 0u) << "a text is no address";
    Node& bare = database.addNetwork().addNode();
    EXPECT_EQ(obdiiEcuAddress(bare), 0u) << "absent: unknown";

    EXPECT_EQ(obdiiEcuDisplayName("Vector__XXX", 0x7E8), "ECU 0x7E8");
    EXPECT_EQ(obdiiEcuDisplayName("Vector__XXX", 0x18DAF110 | ObdiiExtendedFlag), "ECU 0x18DAF110");
    // Address 0 means unknown, so nothing follows the blank.
    EXPECT_EQ(obdiiEcuDisplayName("Vector__XXX", 0), "ECU ");
    EXPECT_EQ(obdiiEcuDisplayName("Engine", 0x7E8), "Engine");
    // Only the exact default name is replaced; one more X makes it an ordinary name that is kept.
    EXPECT_EQ(obdiiEcuDisplayName("Vector__XXXX", 0x7E8), "Vector__XXXX");
    EXPECT_EQ(obdiiEcuDisplayName("", 0), "");
}

} // namespace
