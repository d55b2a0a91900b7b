// The OBDII import tree: a scan log read against the definitions (which PIDs are offered,
// their texts, the ports' states), an OBDII database's ports, ECUs and PIDs, the check states
// and the selection count, and every refusal of the two loads.
#include "import/test_obdiifixture.h"

#include "base/kelm_exception.h"

#include <gtest/gtest.h>

namespace {

using Rows = std::vector<std::string>;

// Holds what the tests of the import tree share: a helper that turns a load's outcome into text,
// and one database. The base fixture's constructor has already written the definitions file, so a
// test can build a scan model at once and rewrites the definitions only when it needs others.
class ImportObdiiModelTest : public ObdiiImportTest
{
protected:
    // Folds success and refusal into one string, so both are compared the same way. Only
    // kelm::Exception is caught; an exception of another type leaves the helper and fails the
    // test.
    std::string loadError(const std::function<void()>& load)
    {
        try {
            load();
        } catch (const kelm::Exception& error) {
            return error.what();
        }
        return "loaded";
    }

    // An OBDII database: the default node with its address, an ECU without one, a hidden
    // message, a message of a node that is not there.
    static constexpr const char* Database = R"(VERSION ""
BU_: Vector__XXX Engine

BO_ 62476 FuelRate_OBDXX_M22_X5_L2: 8 Vector__XXX
 SG_ FuelRate : 31|16@0+ (0.05,0) [0|3276.75] "l/h" Vector__XXX

BO_ 1036 Hidden: 8 Vector__XXX
 SG_ Hidden : 31|8@0+ (1,0) [0|255] "" Vector__XXX

BO_ 13 Speed: 8 Engine
 SG_ Speed : 31|8@0+ (1,0) [0|255] "km/h" Vector__XXX

BA_DEF_ BU_ "ECU_ADDRESS" INT -2147483648 2147483647;
BA_DEF_ "BUS_SPEED_KHZ" INT 0 1000;
BA_ "BUS_SPEED_KHZ" 250;
BA_ "ECU_ADDRESS" BU_ Vector__XXX 2024;
)";
};

TEST_F(ImportObdiiModelTest, AScanLogOffersTheDefinedPidsOfEveryEcu)
{
    // The bit 0x20000000 marks an extended identifier and does not appear in the row's text.
    const auto model = scanModel({port(500, {ecu(0x7E8, {5, 12, 13, 28, 32, 64, 99}), ecu(0x7E9, {12})}),
                                  port(250, {ecu(0x18DAF110 | 0x20000000, {13})}), port(500, {}),
                                  port(0, {ecu(0x7EA, {12}), ecu(0x7EB, {})})},
                                 1);
    EXPECT_EQ(model->port(), 1);
    // 5 is defined only after the hidden message, 32 and 64 ask for the next range, 99 has
    // no definition.
    EXPECT_EQ(rows(*model), (Rows{"Port 1: 500 kHz/1", "  ECU ID 0x7E8/1", "    0C EngineRpm/1", "    0D VehicleSpeed/1",
                                  "    1C Standard/1", "  ECU ID 0x7E9/1", "    0C EngineRpm/1", "Port 2: 250 kHz/0",
                                  "  ECU ID 0x18DAF110/0", "    0D VehicleSpeed/0", "Port 3: No ECUs Found/1",
                                  "Port 4: No ECUs Found/1", "  ECU ID 0x7EA/1", "    0C EngineRpm/1", "  ECU ID 0x7EB/1"}));
    ASSERT_EQ(model->ports().size(), 4u);
    EXPECT_TRUE(model->ports()[0].hasEcus);
    EXPECT_TRUE(model->ports()[1].hasEcus);
    // Either lack clears hasEcus: the third port has a speed but no ECU, the fourth has two ECUs
    // but a speed of 0. The fourth port's ECU rows are built all the same.
    EXPECT_FALSE(model->ports()[2].hasEcus);
    EXPECT_FALSE(model->ports()[3].hasEcus);
    const ImportObdiiNode& pid = model->root().child(0)->child(0)->child(0)->value();
    EXPECT_EQ(pid.kind, ImportObdiiModel::PidRow);
    // The fields are hidden flag, mode, size, PID and base name. A row from a scan log leaves the
    // base name empty, while one from a database fills it.
    EXPECT_EQ(pid.descriptor, (ObdiiPidDescriptor{false, 1, 0, 12, ""}));
    EXPECT_TRUE(model->isExpanded(model->indexOf(model->root().child(0))));
}

TEST_F(ImportObdiiModelTest, PidLookUpsFollowTheMessagesInFileOrder)
{
    // This must be written before scanModel, as loading a scan log reads the definitions. 1025 is
    // 0x400 + 1, so it is hidden with PID 1; 65548 is 0x1000C, which the marker in its name keeps
    // whole.
    writeDefinitions(R"(VERSION ""
BO_ 12 First: 8 X
BO_ 65548 Wide_OBDXX_M22: 8 X
BO_ 1025 Stop: 8 X
BO_ 12 Second: 8 X
BO_ 14 Late: 8 X
)");
    const auto model = scanModel({port(500, {ecu(0x7E8, {1})})});
    EXPECT_TRUE(model->isPidDefined(12));
    EXPECT_FALSE(model->isPidDefined(14)) << "after the hidden third message";
    EXPECT_FALSE(model->isPidDefined(1)) << "the hidden message itself defines nothing";
    EXPECT_FALSE(model->isPidDefined(-1));
    // Two messages describe PID 12, and the first in the file gives the name.
    EXPECT_EQ(model->pidDisplayName(12).toUtf8(), "0C First");
    EXPECT_EQ(model->pidDisplayName(65548).toUtf8(), "1000C Wide_OBDXX_M22");
    // A PID without a definition is padded to 2, 4 or 8 digits by its size, whereas the defined
    // 1000C above stays at five.
    EXPECT_EQ(model->pidDisplayName(0x123).toUtf8(), "0123");
    EXPECT_EQ(model->pidDisplayName(0x12345).toUtf8(), "00012345");
    EXPECT_EQ(model->pidDisplayName(7).toUtf8(), "07");
    // definitionOf looks further than isPidDefined: it also finds PID 1, whose only message is the
    // hidden one.
    ASSERT_NE(model->definitionOf(12), nullptr);
    EXPECT_EQ(model->definitionOf(12)->name(), "First");
    ASSERT_NE(model->definitionOf(0x1000C), nullptr);
    EXPECT_EQ(model->definitionOf(0x1000C)->name(), "Wide_OBDXX_M22");
    EXPECT_EQ(model->definitionOf(1)->name(), "Stop") << "hidden definitions count";
    EXPECT_EQ(model->definitionOf(99), nullptr);
}

TEST_F(ImportObdiiModelTest, ScanLogRefusals)
{
    ObdiiScanLog log;
    log.version = ObdiiLogVersion2;
    log.ports.push_back(port(500, {ecu(0x7E8, {12})}));
    const kelm::String good = writeFile("good.obdiilog", writeObdiiScanLog(log));
    ImportObdiiModel model;
    // Only part of the text is compared, so the rest of the message is left open.
    EXPECT_NE(loadError([&] { model.loadScanLog(kelm::String(L"/no/such/scan.obdiilog")); }).find("Failed to open file"),
              std::string::npos);
    std::vector<std::uint8_t> v3 = writeObdiiScanLog(log);
    // The version text starts at byte 35. Overwriting its five characters in place keeps the size
    // and all other bytes of a good log, so the version alone causes the refusal.
    std::copy_n("01v03", 5, v3.begin() + 35);
    EXPECT_EQ(loadError([&] { ImportObdiiModel().loadScanLog(writeFile("v3.obdiilog", v3)); }), "Unknown OBDII log version.");
    // The 16 characters are the header's opening mark alone, far short of a whole block.
    EXPECT_EQ(loadError([&] { ImportObdiiModel().loadScanLog(writeText("short.obdiilog", "$APPLET_LOGGING$")); }),
              "OBDII log file is not valid.");

    // From here on the log is the good one and only the definitions file changes.
    std::filesystem::remove(m_definitions);
    EXPECT_EQ(loadError([&] { ImportObdiiModel().loadScanLog(good); }),
              "OBDII definitions file not found. Please reinstall KELM Screen Mill");
    // A definitions file that exists but holds no network is refused with the same text as a
    // missing one.
    writeDefinitions("no network in here\n");
    EXPECT_EQ(loadError([&] { ImportObdiiModel().loadScanLog(good); }),
              "OBDII definitions file not found. Please reinstall KELM Screen Mill");
    // Loading the same log once the definitions are back shows that the two refusals above did not
    // come from the log.
    writeDefinitions(Definitions);
    EXPECT_EQ(loadError([&] { ImportObdiiModel().loadScanLog(good); }), "loaded");
}

TEST_F(ImportObdiiModelTest, ADatabaseGivesOnePortWithItsNodesAndMessages)
{
    const kelm::String path = writeText("vehicle.obdbc", Database);
    const auto model = ImportObdiiModel::fromDatabase(path, 0);
    // Database rows show the base name without a PID number. Message 1036 is 0x400 + 12, thus
    // hidden, and gets no row.
    EXPECT_EQ(rows(*model), (Rows{"OBDII/1", "  ECU 0x7E8/1", "    FuelRate/1", "  Engine/1", "    Speed/1"}));
    ASSERT_EQ(model->ports().size(), 1u);
    const ObdiiPort& obdii = model->ports()[0];
    EXPECT_EQ(obdii.busSpeedKhz, 250);
    EXPECT_TRUE(obdii.hasEcus);
    ASSERT_EQ(obdii.ecus.size(), 2u);
    EXPECT_EQ(obdii.ecus[0].canId, 0x7E8u);
    EXPECT_EQ(obdii.ecus[0].nodeName, "Vector__XXX");
    EXPECT_EQ(obdii.ecus[1].canId, 0u) << "no address: unknown";
    const ImportObdiiNode& fuel = model->root().child(0)->child(0)->child(0)->value();
    // 62476 is 0xF40C. M22 is read as hexadecimal, X5 changes nothing and L2 gives the size.
    EXPECT_EQ(fuel.descriptor, (ObdiiPidDescriptor{false, 0x22, 2, 0xF40C, "FuelRate"}));
    ASSERT_NE(model->dbcModel(), nullptr);
    EXPECT_FALSE(model->dbcModel()->fromDocument());

    std::string noAddress = Database;
    // This cuts from the address value to the end of the text. That value must stay the last line
    // of Database, or later lines vanish with it; the bus speed stands before it and is still 250
    // below.
    noAddress.erase(noAddress.find("BA_ \"ECU_ADDRESS\""));
    const auto bare = ImportObdiiModel::fromDatabase(writeText("bare.obdbc", noAddress), -1);
    EXPECT_EQ(bare->port(), -1);
    EXPECT_EQ(rows(*bare), (Rows{"OBDII/1", "  ECU /1", "    FuelRate/1", "  Engine/1", "    Speed/1"}));
    EXPECT_EQ(bare->ports()[0].busSpeedKhz, 250);
}

TEST_F(ImportObdiiModelTest, DatabaseRefusals)
{
    EXPECT_EQ(loadError([] { ImportObdiiModel().loadDatabase(kelm::String(L"/no/such/file.obdbc")); }),
              "Failed to load /no/such/file.obdbc");
    const kelm::String empty = writeText("empty.obdbc", "nothing here\n");
    // The temporary directory differs between machines, so the expected text is built from the
    // path itself.
    EXPECT_EQ(loadError([&] { ImportObdiiModel().loadDatabase(empty); }), "Failed to load " + empty.toUtf8());
}

TEST_F(ImportObdiiModelTest, CheckStatesSpreadDownAndSettleUpwards)
{
    const auto model = scanModel({port(500, {ecu(0x7E8, {12, 13, 28}), ecu(0x7E9, {12})})});
    ImportObdiiModel::Node& portRow = *model->root().child(0);
    ImportObdiiModel::Node& ecuRow = *portRow.child(0);
    int resets = 0;
    model->changed.connect([&resets](const kelm::ModelSelection&, const kelm::Model*) { ++resets; });
    // States are 0 for unticked, 1 for ticked and 2 for mixed. Unticking PID 13 leaves its ECU
    // with 1, 0, 1, hence mixed, which makes the port mixed too; the other ECU keeps its 1.
    model->setCheckState(*ecuRow.child(1), 0);
    EXPECT_EQ(ecuRow.value().state, 2);
    EXPECT_EQ(portRow.value().state, 2);
    EXPECT_EQ(portRow.child(1)->value().state, 1);
    // The counts are taken anew after a change of state, before they are read. PID 12 is still
    // ticked on both ECUs, 28 on one.
    model->countSelectedPids();
    EXPECT_EQ(model->selectedEcuCount(12), 2);
    EXPECT_EQ(model->selectedEcuCount(13), 0);
    EXPECT_EQ(model->selectedEcuCount(28), 1);
    model->setCheckState(*ecuRow.child(1), 1);
    EXPECT_EQ(ecuRow.value().state, 1);
    EXPECT_EQ(portRow.value().state, 1);
    // One signal for each of the two setCheckState calls, however many rows each call altered.
    EXPECT_EQ(resets, 2);

    // Through the grid's check box: the port and everything below it.
    const kelm::ModelIndex portIndex = model->indexOf(&portRow);
    EXPECT_TRUE(model->setData(portIndex, kelm::ValueRole::CheckState, kelm::Variant(0)));
    EXPECT_EQ(ecuRow.child(2)->value().state, 0);
    EXPECT_EQ(model->data(model->indexOf(ecuRow.child(0)), kelm::ValueRole::CheckState).toInt32(), 0);
    model->countSelectedPids();
    EXPECT_EQ(model->selectedEcuCount(12), 0) << "an unchecked port imports nothing";
}

TEST_F(ImportObdiiModelTest, BadDatabaseValuesStayWithinTheirWidths)
{
    // 4294967295 is 0xFFFFFFFF, wider than the 24 bits a PID keeps. The M token has 40 hex digits,
    // and 77777 does not fit the size's 8 bits either.
    const kelm::String path = writeText("odd.obdbc", R"(VERSION ""
BU_: Vector__XXX

BO_ 4294967295 _OBDXX_: 8 Vector__XXX
BO_ 1 Wide_OBDXX_M1234567890ABCDEF1234567890ABCDEF12345678_L77777: 8 Vector__XXX

BA_DEF_ BU_ "ECU_ADDRESS" FLOAT -1e300 1e300;
BA_DEF_ "BUS_SPEED_KHZ" FLOAT 0 1e300;
BA_ "BUS_SPEED_KHZ" 1e300;
BA_ "ECU_ADDRESS" BU_ Vector__XXX 1e300;
)");
    const auto model = ImportObdiiModel::fromDatabase(path, 0);
    ASSERT_EQ(model->root().childCount(), 1);
    const ImportObdiiModel::Node& ecuRow = *model->root().child(0)->child(0);
    // Without this count the loop below would also pass on an ECU with no rows.
    ASSERT_EQ(ecuRow.childCount(), 2);
    for (const auto& pid : ecuRow.children()) {
        const ObdiiPidDescriptor& d = pid->value().descriptor;
        EXPECT_GE(d.mode, 0);
        EXPECT_LE(d.mode, 0xFF);
        EXPECT_LE(d.size, 0xFF);
        EXPECT_GE(d.pid, 0);
        EXPECT_LE(d.pid, 0xFFFFFF);
    }
}

} // namespace
