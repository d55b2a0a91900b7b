// The OBDII import into a port: the port cleared and put in OBDII mode with its bit rate,
// channel names with their PID and ECU suffixes, raw PIDs, the values of each receive
// definition, the identifier prompt, and the roll-back when it is cancelled.
#include "import/test_obdiifixture.h"

#include <gtest/gtest.h>

namespace {

// Adds nothing to the shared OBDII fixture; it gives these tests a suite name of their own. Each
// builds a model from a scan or a database text, imports it into a port, then reads back the
// port's sources, the channels and the connection item.
class ImportObdiiTest : public ObdiiImportTest
{
};

TEST_F(ImportObdiiTest, ThePortBecomesAnObdiiPortWithOneChannelPerSignal)
{
    // Gives the import something to clear, and one undo step to count at the end.
    existingSignal("Old");
    const auto model = scanModel({port(500, {ecu(0x7E8, {12, 13})})});
    importObdii(*model);
    EXPECT_TRUE(channels("Old").empty()) << "the port was cleared";
    EXPECT_EQ(sourceNames(), (std::vector<std::string>{"EngineRpm", "VehicleSpeed"}));
    const auto rpm = source("EngineRpm");
    EXPECT_EQ(valueOf<std::uint8_t>(rpm, VID_OBDII_PID), 12);
    // The 11-bit identifier is stored at the top of 16 bits: 0x7E8 << 5 is 0xFD00.
    EXPECT_EQ(valueOf<std::uint16_t>(rpm, VID_CAN_OUTPUT), 0x7E8 << 5);
    // The helper returns an optional, so EXPECT_FALSE means that no value is stored. It would fail
    // for a stored zero.
    EXPECT_FALSE(valueOf<std::uint8_t>(rpm, VID_OBDII_MODE));
    EXPECT_EQ(referenced(channel("EngineRpm"), 1), "EngineRpm");
    const auto item = connection();
    EXPECT_EQ(valueOf<std::uint8_t>(item, VID_CONNECTION), 4);
    EXPECT_EQ(valueOf<std::uint8_t>(item, VID_OBDII_PID), 0);
    // Unlike the EXPECT_FALSE form, this comparison needs a stored value that is false; a missing
    // value would not equal it.
    EXPECT_EQ(valueOf<bool>(item, VID_CAN_LOAD_ENABLED), false);
    EXPECT_EQ(valueOf<bool>(item, VID_SINGLE_OBDII_ECU), true);
    EXPECT_EQ(m_setup->portMode(0), 2);
    // The fixture empties the history when it chooses the display, so position 2 means that the
    // whole import is a single step and one undo takes it back.
    EXPECT_EQ(m_history.undoPosition(), 2u) << "the old signal, then the import";
}

TEST_F(ImportObdiiTest, BitRatesOfTheImportedBus)
{
    struct Case
    {
        std::uint16_t khz;
        std::uint8_t code;
    };
    // 1000 kHz ends with the same code as 250 kHz.
    for (const Case c : {Case{500, 4}, Case{250, 6}, Case{1000, 6}}) {
        // A new setup for each rate keeps the mode and values of the previous import out of the
        // next case.
        useDisplay(ObdiiDisplayType);
        const auto model = scanModel({port(c.khz, {ecu(0x7E8, {12}), ecu(0x7E9, {13})})});
        importObdii(*model);
        EXPECT_EQ(valueOf<std::uint8_t>(connection(), VID_CONNECTION), c.code) << c.khz;
        EXPECT_FALSE(valueOf<bool>(connection(), VID_SINGLE_OBDII_ECU)) << "two ECUs";
    }
}

TEST_F(ImportObdiiTest, EcuSuffixesOnlyWhereAPidComesFromSeveralEcus)
{
    // PID 12 comes from the first and second ECU, so the second one's name gets _E2, its place
    // counted from 1, while the first stays bare. PID 13 comes from the fourth ECU alone and needs
    // no suffix. The ECU without PIDs adds nothing.
    const auto model = scanModel({port(500, {ecu(0x7E8, {12}), ecu(0x7E9, {12}), ecu(0x7EA, {}), ecu(0x7EB, {13})})});
    importObdii(*model);
    EXPECT_EQ(sourceNames(), (std::vector<std::string>{"EngineRpm", "EngineRpm_E2", "VehicleSpeed"}));
    EXPECT_EQ(valueOf<std::uint16_t>(source("EngineRpm_E2"), VID_CAN_OUTPUT), 0x7E9 << 5);
    EXPECT_EQ(valueOf<std::uint16_t>(source("VehicleSpeed"), VID_CAN_OUTPUT), 0x7EB << 5) << "index 3, no suffix";
    EXPECT_TRUE(m_asked.empty()) << "every ECU has its identifier";
}

TEST_F(ImportObdiiTest, RawPidsWhereNoMessageDefinesThem)
{
    // PID 12 is defined (its identifier's low 16 bits) but no message describes PID 12.
    writeDefinitions(R"(VERSION ""
BO_ 65548 Other_OBDXX_M22: 8 X
 SG_ Other : 31|8@0+ (1,0) [0|255] "" X
)");
    // Bit 0x20000000 marks the second identifier as extended. It is not part of the stored value,
    // which is the 29-bit identifier moved to the top of 32 bits: 0x18DAF110 << 3 is 0xC6D78880.
    const auto model = scanModel({port(500, {ecu(0x7E8, {12}), ecu(0x18DAF110 | 0x20000000, {12})})});
    importObdii(*model);
    // The PID is written in hex, so 12 gives 0C, and the ECU suffix comes before _raw.
    EXPECT_EQ(sourceNames(), (std::vector<std::string>{"PID 0C_raw", "PID 0C_E2_raw"}));
    // Only the receive definition carries _raw; the channel that refers to it goes without.
    EXPECT_EQ(channels("PID 0C_E2").size(), 1u);
    const auto raw = source("PID 0C_E2_raw");
    EXPECT_EQ(valueOf<std::uint32_t>(raw, VID_EXT_CAN_OUTPUT), 0x18DAF110u << 3);
    EXPECT_EQ(valueOf<std::uint16_t>(source("PID 0C_raw"), VID_CAN_OUTPUT), 0x7E8 << 5);
    EXPECT_EQ(valueOf<std::uint8_t>(raw, VID_OBDII_PID), 12);
    // A single-frame reply begins with its length, the mode and the PID. The data therefore starts
    // in the fourth byte, at bit 24, and a raw PID takes one byte of it.
    EXPECT_EQ(valueOf<std::uint8_t>(raw, VID_CAN_DBC_START_BIT), 24);
    EXPECT_EQ(valueOf<std::uint8_t>(raw, VID_CAN_DBC_LENGTH), 8);
    EXPECT_EQ(valueOf<std::uint8_t>(raw, VID_CAN_DBC_DATA_TYPE), 1);
    EXPECT_EQ(referenced(channel("PID 0C_E2"), 1), "PID 0C_E2_raw");
}

TEST_F(ImportObdiiTest, MultiFramePartsAreNamedAfterTheirPidAndHiddenWhenUnscaled)
{
    // PID 28 is 0x1C, which is where the 1C at the end of both names comes from.
    const auto model = scanModel({port(500, {ecu(0x7E8, {28})})});
    importObdii(*model);
    EXPECT_EQ(sourceNames(), (std::vector<std::string>{"MultiFrameMultiplexA1C", "MultiFrameMultiplexB1C"}));
    EXPECT_EQ(valueOf<bool>(channel("MultiFrameMultiplexA1C"), VID_HIDDEN), true);
    // No hidden value is stored at all for the scaled part.
    EXPECT_FALSE(valueOf<bool>(channel("MultiFrameMultiplexB1C"), VID_HIDDEN)) << "factor 0.5";
}

TEST_F(ImportObdiiTest, AnUnknownIdentifierIsAskedForOnceBeforeItsPids)
{
    // Identifier 0 stands for an ECU whose address is unknown. Its two PIDs share one question,
    // and the answer 0x7E0 goes into both definitions.
    const auto model = scanModel({port(500, {ecu(0, {12, 13}), ecu(0, {})})});
    importObdii(*model, 0, {0x7E0});
    EXPECT_EQ(m_asked, (std::vector<std::string>{"ECU ID 0x000"})) << "the ECU without PIDs is not asked about";
    for (const char* name : {"EngineRpm", "VehicleSpeed"})
        EXPECT_EQ(valueOf<std::uint16_t>(source(name), VID_CAN_OUTPUT), 0x7E0 << 5) << name;

    // A database ECU without an address is asked for by its name.
    useDisplay(ObdiiDisplayType);
    // The text has no ECU_ADDRESS attribute, so the node's identifier stays unknown until the
    // prompt supplies it.
    const auto database = ImportObdiiModel::fromDatabase(writeText("engine.obdbc", R"(VERSION ""
BU_: Engine
BO_ 13 Speed: 8 Engine
 SG_ Speed : 31|8@0+ (1,0) [0|255] "km/h" Vector__XXX
)"),
                                                         0);
    importObdii(*database, 0, {0x18DA10F1 | 0x20000000});
    // The list holds this import's question only, not the one from the scan above.
    EXPECT_EQ(m_asked, (std::vector<std::string>{"Engine"}));
    EXPECT_EQ(valueOf<std::uint32_t>(source("Speed"), VID_EXT_CAN_OUTPUT), 0x18DA10F1u << 3);
}

TEST_F(ImportObdiiTest, ACancelledPromptRollsEverythingBack)
{
    existingSignal("Old");
    // Taken after the old signal was added, so the comparison covers that signal as well as the
    // port's settings.
    const std::vector<std::uint8_t> before = storeBytes();
    // The first ECU is complete and only the second must be asked for, so the cancel hits an
    // import that is otherwise able to run.
    const auto model = scanModel({port(250, {ecu(0x7E8, {12}), ecu(0, {13})})});
    // With no answers listed, the prompt counts as cancelled.
    importObdii(*model, 0, {});
    EXPECT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(storeBytes(), before);
    EXPECT_EQ(channels("Old").size(), 1u);
    // Mode 1 is the port's mode before an import, against 2 once it is in OBDII mode.
    EXPECT_EQ(m_setup->portMode(0), 1);
}

TEST_F(ImportObdiiTest, PortsWithoutEcusAndUncheckedRowsImportNothing)
{
    const auto model = scanModel({port(0, {ecu(0x7E8, {12}), ecu(0x7E9, {13})}), port(250, {ecu(0x7EA, {12, 13})})});
    // Only the second port's rows, with its VehicleSpeed unchecked.
    ImportObdiiModel::Node& second = *model->root().child(1);
    // The port is ticked as a whole first, and then its second PID is cleared, so that the single
    // exception is applied last.
    model->setCheckState(second, 1);
    model->setCheckState(*second.child(0)->child(1), 0);
    importObdii(*model);
    EXPECT_EQ(sourceNames(), (std::vector<std::string>{"EngineRpm"}));
    // Both ports offer PID 12; the identifier 0x7EA proves that the definition came from the
    // second port and not from 0x7E8 on the first.
    EXPECT_EQ(valueOf<std::uint16_t>(source("EngineRpm"), VID_CAN_OUTPUT), 0x7EA << 5);
    EXPECT_EQ(valueOf<std::uint8_t>(connection(), VID_CONNECTION), 6);
    // Only the imported port's ECUs count: the model has three, but the second port has one.
    EXPECT_EQ(valueOf<bool>(connection(), VID_SINGLE_OBDII_ECU), true);
}

TEST_F(ImportObdiiTest, DatabasePidsCarryTheirModeAndSize)
{
    // The message name and identifier carry the values checked below: 62476 is 0xF40C, M22 gives
    // mode 0x22 (read as hex), and L2 gives size 2. The ECU_ADDRESS of 2024 is 0x7E8, so no prompt
    // is needed.
    const auto model = ImportObdiiModel::fromDatabase(writeText("fuel.obdbc", R"(VERSION ""
BU_: Vector__XXX
BO_ 62476 FuelRate_OBDXX_M22_L2: 8 Vector__XXX
 SG_ FuelRate : 31|16@0+ (0.05,0) [0|3276.75] "l/h" Vector__XXX
 SG_ Empty : 47|8@0+ (1,0) [0|255] "" Vector__XXX
BO_ 13 Nothing: 8 Vector__XXX
BA_DEF_ BU_ "ECU_ADDRESS" INT -2147483648 2147483647;
BA_ "ECU_ADDRESS" BU_ Vector__XXX 2024;
)"),
                                                      0);
    importObdii(*model);
    EXPECT_EQ(sourceNames(), (std::vector<std::string>{"FuelRate", "Empty"})) << "a message without signals adds nothing";
    const auto fuel = source("FuelRate");
    EXPECT_EQ(valueOf<std::uint16_t>(fuel, VID_EXTENDED_OBDII_PID), 0xF40C);
    EXPECT_EQ(valueOf<std::uint8_t>(fuel, VID_EXTENDED_OBDII_SIZE), 2);
    EXPECT_EQ(valueOf<std::uint8_t>(fuel, VID_OBDII_MODE), 0x22);
    // A PID with its own mode uses the extended PID value, and the plain one stays unset.
    EXPECT_FALSE(valueOf<std::uint8_t>(fuel, VID_OBDII_PID));
    EXPECT_EQ(valueOf<std::uint16_t>(fuel, VID_CAN_OUTPUT), 0x7E8 << 5);
}

} // namespace
