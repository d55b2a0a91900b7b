/*
 * Checks the version parser, the queries on a unit's identity text and the display model catalogue
 * against literal expectations. A DeviceInfo is filled by hand, its firmware text is cut into
 * model name and version, and catalogue models answer capability questions from that version, so
 * one parsing error can show up in several tests. The catalogue tables are compared by position,
 * which makes the registry's order part of the contract: inserting or moving a model means
 * changing the tables, the size 36 and the one-based positions together.
 */
#include "catalogue/setup_driverinfo.h"

#include <gtest/gtest.h>

#include <string>

using Display::DeviceInfo;
using Display::DriverInfo;

namespace {

// A unit whose identity text carries the given five-character firmware version.
DeviceInfo unitWithFirmware(const std::string& version)
{
    DeviceInfo device;
    // The five letters and three blanks fill the eight characters of the model name, so the
    // version starts at offset 8.
    device.firmware = "MODEL   " + version;
    return device;
}

// Turns a lookup result into its one-based catalogue position by comparing pointers, so it also
// proves that a lookup hands out the registry's own object and not an equal copy. The result 0
// means not found, which a null model gives as long as the registry holds no null entry.
std::size_t registryIndex(const Display::DriverInfoPtr& model)
{
    const auto& list = DriverInfo::registry();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == model)
            return i + 1;
    return 0;
}

} // namespace

TEST(FirmwareVersion, ParsesAndOrders)
{
    const FirmwareVersion v0104("01x04");
    EXPECT_EQ(v0104.majorNumber(), 1);
    EXPECT_EQ(v0104.separator(), 'x');
    EXPECT_EQ(v0104.minorNumber(), 4);
    const FirmwareVersion track("01V00");
    EXPECT_EQ(track.majorNumber(), 1);
    EXPECT_EQ(track.separator(), 'V');
    EXPECT_EQ(track.minorNumber(), 0);

    // One text has a character too many, the other is far too short. Both are rejected whole:
    // "01x04a" does not keep its valid first five characters, and the numbers become -1, so they
    // can't be taken for a real 0.
    for (const char* bad : {"01x04a", "x"}) {
        const FirmwareVersion invalid(bad);
        EXPECT_FALSE(invalid.isValid()) << bad;
        EXPECT_EQ(invalid.text(), "") << bad;
        EXPECT_EQ(invalid.majorNumber(), -1) << bad;
        EXPECT_EQ(invalid.minorNumber(), -1) << bad;
    }

    const FirmwareVersion ordered[] = {FirmwareVersion("x"), FirmwareVersion("00x00"), FirmwareVersion("01x03"),
                                       FirmwareVersion("01x04"), FirmwareVersion("02x00")};
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
        EXPECT_TRUE(ordered[i] < ordered[i + 1]) << i;
        EXPECT_FALSE(ordered[i + 1] < ordered[i]) << i;
    }
}

TEST(FirmwareVersion, DefaultIsEmptyAndInvalid)
{
    const FirmwareVersion none;
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(none.text(), "");
    EXPECT_TRUE(none < FirmwareVersion("00x00"));
}

TEST(DeviceInfo, FirmwareVersionFallsBackToBootVersion)
{
    DeviceInfo device;
    device.firmware = "PX87    02x05";
    device.bootVersion = "01B01";
    EXPECT_EQ(device.firmwareVersion().text(), "02x05");

    // The text after the name, "N" and four blanks, is five characters long like a version but
    // doesn't parse as one. The fallback therefore has to depend on validity, not on length.
    device.firmware = "PX87    N    ";   // no firmware version given
    EXPECT_EQ(device.firmwareVersion().text(), "01B01");
    device.firmware = "PX87";
    EXPECT_EQ(device.firmwareVersion().text(), "01B01");

    // Short or empty texts give an invalid version, never an exception.
    for (const char* firmware : {"", "PX87", "PX87    ", "PX87    0"}) {
        // The boot version stays empty here, so the fallback has nothing to offer either. The
        // texts end before the name is full, exactly at offset 8 and one character past it; an
        // unchecked substr at offset 8 would throw for the shorter ones.
        DeviceInfo shortInfo;
        shortInfo.firmware = firmware;
        EXPECT_FALSE(shortInfo.firmwareVersion().isValid()) << firmware;
    }
}

// The mark of a display that gave no version, the model name as the device list shows it and
// the display type of the model that read the record.
TEST(DeviceInfo, QueriesOfTheIdentityText)
{
    // The name is the first eight characters, trimmed at the ends: " \tQMB 95 x" is cut to " \tQMB
    // 95" and gives "QMB 95", keeping the inner blank. The no-version mark is an 'N' at offset 8
    // and needs a text of at least ten characters, so "PX4-68  N" with nine does not count.
    struct Case
    {
        // Held as std::string so that the record of zero bytes keeps its length of 13; read as a C
        // string it would end at the first byte and lose the 'N' at offset 8.
        std::string firmware;
        bool noVersion;
        std::string model;
    } const cases[] = {
        {"PX4-68  02x00", false, "PX4-68"},
        {"PX4-68  N", false, "PX4-68"},   // the mark needs a tenth character after it
        {std::string("\0\0\0\0\0\0\0\0N\0\0\0\0", 13), true, ""},   // a record the display left empty
        {"PX4-68  NN", true, "PX4-68"},
        {"PX4-68  N ", true, "PX4-68"},
        {"PX4-68  ", false, "PX4-68"},
        {" \tQMB 95 x", false, "QMB 95"},
        {"QMB", false, "QMB"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        DeviceInfo device;
        device.firmware = c.firmware;
        EXPECT_EQ(device.hasNoFirmwareVersion(), c.noVersion) << c.firmware;
        EXPECT_EQ(device.modelName(), c.model) << c.firmware;
    }

    // A removable drive's display name of any length, a blank, then the version.
    struct DriveCase
    {
        std::string name;
        std::string version;
    } const drives[] = {{"PX4", "01X04"}, {"PX4-68", "02B01"}, {"Dash Logger Pro", "03C07"}};
    for (const DriveCase& c : drives) {
        DeviceInfo device;
        device.firmware = c.name + " " + c.version;
        // The width includes the blank, so it is also the offset of the version: "PX4" gives 4 and
        // "Dash Logger Pro" gives 16. With a width of 8, "PX4 01X04" would be cut inside its
        // version.
        device.modelNameWidth = c.name.size() + 1;
        device.bootVersion = "00x01";
        EXPECT_EQ(device.modelName(), c.name);
        EXPECT_EQ(device.firmwareVersion().text(), c.version) << device.firmware;
        EXPECT_FALSE(device.hasNoFirmwareVersion());
    }

    DeviceInfo device;
    EXPECT_EQ(device.displayType(), 0);
    device.driverInfo = DriverInfo::findByName(L"PX87");
    ASSERT_TRUE(device.driverInfo);
    EXPECT_EQ(device.displayType(), device.driverInfo->displayTypeId());
    EXPECT_NE(device.displayType(), 0);
}

TEST(DeviceInfo, VectorFontPair)
{
    DeviceInfo device;
    EXPECT_FALSE(device.vectorFontKnown());
    // The value packs two answers. 0x0001 alone makes the support known but absent, and adding
    // 0x0100 makes it present. A default DeviceInfo is not known, which is a different state from
    // known and unsupported.
    device.vectorFont = 0x0101;
    EXPECT_TRUE(device.vectorFontKnown());
    EXPECT_TRUE(device.vectorFontSupported());
    device.vectorFont = 0x0001;
    EXPECT_TRUE(device.vectorFontKnown());
    EXPECT_FALSE(device.vectorFontSupported());
}

TEST(DriverInfoRegistry, BuiltOnceInCatalogueOrder)
{
    const auto& first = DriverInfo::registry();
    EXPECT_EQ(&first, &DriverInfo::registry());
    ASSERT_EQ(first.size(), 36u);
    EXPECT_EQ(first.front()->name(), kelm::String(L"Legacy Display"));
    EXPECT_EQ(first.back()->name(), kelm::String(L"Quorin QV2L"));
}

TEST(DriverInfoRegistry, Lookups)
{
    // VRQ6v2 stands before VRQ6 in the registry, so a search by prefix would return position 4
    // here. The match has to cover the whole name.
    EXPECT_EQ(registryIndex(DriverInfo::findByName(L"VRQ6")), 5u);
    EXPECT_EQ(registryIndex(DriverInfo::findByName(L"VRQ6v2")), 4u);
    EXPECT_EQ(registryIndex(DriverInfo::findByName(L"JQV PX-2v2")), 31u);
    // These miss by letter case, a trailing blank, a leading blank, an empty name, the name of
    // NoDriverInfo, which is not in the registry, and a bare prefix.
    for (const wchar_t* miss : {L"vrq6", L"VRQ6 ", L" VRQ6", L"", L"No Displays Connected", L"VRQ"})
        EXPECT_EQ(DriverInfo::findByName(miss), nullptr) << miss;

    // Several models share a type and the first in registry order wins: type 8 belongs to
    // positions 27 to 36, type 3 to 4, 5, 6 and 9, and type 20 to 14 and 15. Reordering such
    // models changes what a lookup by type returns.
    EXPECT_EQ(registryIndex(DriverInfo::findByDisplayType(8)), 27u);
    EXPECT_EQ(registryIndex(DriverInfo::findByDisplayType(3)), 4u);
    EXPECT_EQ(registryIndex(DriverInfo::findByDisplayType(20)), 14u);
    EXPECT_EQ(DriverInfo::findByDisplayType(19), nullptr);   // the landscape VRQ80 reports 18
    EXPECT_EQ(DriverInfo::findByDisplayType(25), nullptr);

    // Product id 0 is a real model, so it must not be treated as "no product". As its product half
    // is zero, its combined id equals the vendor id.
    const auto qmb = DriverInfo::findByUsbId(Display::makerUsbVendorId, 0x0000);
    ASSERT_NE(qmb, nullptr);
    EXPECT_EQ(qmb->name(), kelm::String(L"QMB095"));
    EXPECT_EQ(qmb->usbId(), Display::makerUsbVendorId);

    const auto legacy = DriverInfo::findByUsbId(0x03EB, 0x6119);
    ASSERT_NE(legacy, nullptr);
    EXPECT_EQ(registryIndex(legacy), 1u);
    EXPECT_EQ(legacy->usbId(), 0x611903EBu);   // vendor low, product high
    EXPECT_EQ(DriverInfo::findByUsbId(Display::makerUsbVendorId, 0x6119), nullptr);
}

// The flag columns as the display link sees them: A, B, L, C, At.
TEST(DriverInfoRegistry, FlagsMatchTheLinkView)
{
    struct LinkRow
    {
        const wchar_t* name;
        std::uint16_t product, type, line;
        // The letters stand for sendsTransferLength, modelFlag3, hasLogger, hasDeviceInfoCommand
        // and canBeCurrentDevice, in that order. "TTFFF" for Calbry PX9 thus means that the first
        // two are set and the other three are not.
        const char* flags;   // A B L C At
    };
    const LinkRow rows[] = {
        {L"Legacy Display", 0x6119, 0, 1, "FFFFT"},      {L"PX76", 0x0001, 1, 1, "FFFFF"},
        {L"PX70", 0x0002, 2, 1, "FFFFF"},                {L"VRQ6v2", 0x0014, 3, 1, "TFFFT"},
        {L"VRQ6", 0x000B, 3, 1, "FFFFT"},                {L"VRQ6 DL", 0x0019, 3, 1, "TTTTT"},
        {L"PX86", 0x001A, 4, 1, "TTTTT"},                {L"PX80", 0x0015, 5, 1, "TTTTF"},
        {L"VRQ6v3", 0x001F, 3, 1, "TTTTT"},              {L"VRQ80", 0x0032, 18, 1, "TTFTT"},
        {L"VRQ80_L", 0x0033, 18, 1, "TTFTT"},            {L"Calbry PX9", 0x0023, 14, 5, "TTFFF"},
        {L"PX87", 0x0024, 9, 1, "TTTTT"},                {L"KELM Wheel", 0x0035, 20, 1, "TTTTT"},
        {L"Torvel Wheel", 0x0036, 20, 7, "TTTTT"},       {L"Torvel France Wheel", 0x0039, 26, 7, "TTTTT"},
        {L"JFT (Landscape)", 0x003B, 27, 8, "TTFTT"},    {L"JFT (Portrait)", 0x003C, 28, 8, "TTFTT"},
        {L"PX4-68", 0x0037, 21, 1, "TTTTT"},             {L"QMB255", 0x0038, 22, 4, "TFFTT"},
        {L"QMB095", 0x0000, 24, 4, "TFFTT"},             {L"QMB255GT", 0x003A, 23, 4, "TFFTT"},
        {L"VQT9", 0x0027, 12, 2, "TTFTT"},               {L"VQT7", 0x0030, 16, 2, "TTFTT"},
        {L"VZVE9", 0x0028, 15, 2, "TFFTT"},              {L"VZVE6", 0x0031, 17, 2, "TTFTT"},
        {L"JQV PX-2", 0x001D, 8, 3, "TTFFF"},            {L"JQV PX-2L", 0x001E, 8, 3, "TTTTF"},
        {L"JQV PX-0", 0x0020, 8, 3, "TTFTF"},            {L"JQV PX-0L", 0x0021, 8, 3, "TTTTF"},
        {L"JQV PX-2v2", 0x0025, 8, 3, "TTFTF"},          {L"JQV PX-2Lv2", 0x0026, 8, 3, "TTTTF"},
        {L"Quorin QV0", 0x002C, 8, 6, "TTFTF"},          {L"Quorin QV0L", 0x002D, 8, 6, "TTTTF"},
        {L"Quorin QV2", 0x002E, 8, 6, "TTFTF"},          {L"Quorin QV2L", 0x002F, 8, 6, "TTTTF"},
    };
    const auto& registry = DriverInfo::registry();
    // Guards the indexing of rows below; with unequal sizes the loop could read past the table.
    ASSERT_EQ(registry.size(), std::size(rows));
    for (std::size_t i = 0; i < registry.size(); ++i) {
        const DriverInfo& model = *registry[i];
        const LinkRow& row = rows[i];
        const std::string flags = {model.sendsTransferLength() ? 'T' : 'F', model.modelFlag3() ? 'T' : 'F',
                                   model.hasLogger() ? 'T' : 'F', model.hasDeviceInfoCommand() ? 'T' : 'F',
                                   model.canBeCurrentDevice() ? 'T' : 'F'};
        EXPECT_EQ(model.name(), kelm::String(row.name)) << i + 1;
        EXPECT_EQ(model.usbProductId(), row.product) << i + 1;
        EXPECT_EQ(model.usbVendorId(), i == 0 ? 0x03EB : Display::makerUsbVendorId) << i + 1;
        EXPECT_EQ(model.displayTypeId(), row.type) << i + 1;
        EXPECT_EQ(model.editionId(), row.line) << i + 1;
        EXPECT_EQ(flags, row.flags) << i + 1;
        EXPECT_EQ(model.iconName(), kelm::String(L"display.48x48.png")) << i + 1;
    }
}

TEST(DriverInfoModels, FirmwareDependentAnswers)
{
    const auto wheel = DriverInfo::findByName(L"KELM Wheel");
    // The gate is inclusive and looks at the major: 14x09 fails however high its minor, 15x00
    // passes. The result is the fixed text 01V00, the same for the models below, and not something
    // derived from the unit's version.
    EXPECT_FALSE(wheel->trackDbVersion(unitWithFirmware("14x09")).isValid());
    EXPECT_EQ(wheel->trackDbVersion(unitWithFirmware("15x00")).text(), "01V00");
    const auto vrq6 = DriverInfo::findByName(L"VRQ6");
    EXPECT_FALSE(vrq6->trackDbVersion(unitWithFirmware("25x99")).isValid());
    EXPECT_EQ(vrq6->trackDbVersion(unitWithFirmware("26x00")).text(), "01V00");
    const auto vrq80 = DriverInfo::findByName(L"VRQ80");
    EXPECT_FALSE(vrq80->trackDbVersion(unitWithFirmware("15x00")).isValid());
    EXPECT_EQ(vrq80->trackDbVersion(unitWithFirmware("16x00")).text(), "01V00");
    EXPECT_FALSE(DriverInfo::findByName(L"PX87")->trackDbVersion(unitWithFirmware("99x00")).isValid());

    const auto qmb255 = DriverInfo::findByName(L"QMB255");
    // Here the minor counts, unlike in the track gates: 01x03 and 01x04 share major 1 and still
    // get different answers. The second argument is an invalid version, so the answer has to come
    // from the unit's firmware.
    EXPECT_FALSE(qmb255->supportsVectorFonts(unitWithFirmware("01x03"), FirmwareVersion()));
    EXPECT_TRUE(qmb255->supportsVectorFonts(unitWithFirmware("01x04"), FirmwareVersion()));
    const auto px468 = DriverInfo::findByName(L"PX4-68");
    EXPECT_FALSE(px468->supportsVectorFonts(unitWithFirmware("01x02"), FirmwareVersion()));
    EXPECT_TRUE(px468->supportsVectorFonts(unitWithFirmware("01x03"), FirmwareVersion()));
    EXPECT_TRUE(DriverInfo::findByName(L"QMB095")->supportsVectorFonts(DeviceInfo(), FirmwareVersion()));

    // VZVE9 reads the version argument, not the unit's firmware.
    const auto vzve9 = DriverInfo::findByName(L"VZVE9");
    // Unit and argument disagree, so reading the wrong one would flip both results.
    EXPECT_FALSE(vzve9->supportsVectorFonts(unitWithFirmware("05x00"), FirmwareVersion("01x09")));
    EXPECT_TRUE(vzve9->supportsVectorFonts(unitWithFirmware("00x00"), FirmwareVersion("02x00")));

    const auto dl = DriverInfo::findByName(L"VRQ6 DL");
    EXPECT_FALSE(dl->deviceFeatureFlag(unitWithFirmware("12x99")));
    EXPECT_TRUE(dl->deviceFeatureFlag(unitWithFirmware("13x00")));
    EXPECT_TRUE(DriverInfo::findByName(L"PX87")->deviceFeatureFlag(DeviceInfo()));
}

TEST(DriverInfoModels, ShortDeviceTextsNeverPass)
{
    // No version at all: every "from N" and "major > N" answer is false.
    for (const char* firmware : {"", "KELM", "KELM Whe"}) {
        // "KELM Whe" is eight characters, a name field that is full with nothing after it. With
        // the boot version also empty, the major reads -1 and lies below the smallest gate in the
        // catalogue.
        DeviceInfo device;
        device.firmware = firmware;
        for (const auto& model : DriverInfo::registry()) {
            EXPECT_FALSE(model->trackDbVersion(device).isValid()) << firmware;
            // Limited by name to two version-gated models, because others, such as PX87, answer
            // true without a version.
            if (model->name() == kelm::String(L"VRQ6 DL") || model->name() == kelm::String(L"PX86")) {
                EXPECT_FALSE(model->deviceFeatureFlag(device)) << firmware;
            }
        }
        EXPECT_FALSE(DriverInfo::findByName(L"QMB255")->supportsVectorFonts(device, FirmwareVersion()));
    }
}

TEST(DriverInfoModels, DescriptionsAndPrefixes)
{
    EXPECT_EQ(DriverInfo::findByName(L"PX86")->description(), kelm::String(L"Display Logger"));
    EXPECT_EQ(DriverInfo::findByName(L"VRQ80")->description(), kelm::String(L"Display"));

    // Constructed directly, as the registry doesn't contain it. Its vendor and product pair equals
    // that of QMB095, so a lookup by USB id yields the real model and not this placeholder.
    const Display::NoDriverInfo none;
    EXPECT_EQ(none.description(), kelm::String());
    EXPECT_EQ(none.name(), kelm::String(L"No Displays Connected"));
    EXPECT_EQ(none.usbVendorId(), Display::makerUsbVendorId);
    EXPECT_EQ(none.usbProductId(), 0);
    EXPECT_EQ(none.displayTypeId(), 0);
    EXPECT_EQ(none.editionId(), 0);
    EXPECT_EQ(none.iconName(), kelm::String(L"warning.48x48.png"));
    EXPECT_FALSE(none.trackDbVersion(unitWithFirmware("99x00")).isValid());

    const auto jqv = DriverInfo::findByName(L"JQV PX-0L");
    // Comparing vectors fixes the order of the prefixes as well as their text, with the shorter
    // one first. The Quorin family follows the same pattern with "QV" in place of "PX".
    EXPECT_EQ(jqv->firmwareFilePrefixes(), (std::vector<kelm::String>{L"PX-", L"PX2-"}));
    EXPECT_EQ(jqv->obdiiAppletFilePrefixes(),
              (std::vector<kelm::String>{L"PX-OBDII_Applet-", L"PX2-OBDII_Applet-"}));
    const auto quorin = DriverInfo::findByName(L"Quorin QV2");
    EXPECT_EQ(quorin->firmwareFilePrefixes(), (std::vector<kelm::String>{L"QV-", L"QV2-"}));
    EXPECT_EQ(quorin->obdiiAppletFilePrefixes(),
              (std::vector<kelm::String>{L"QV-OBDII_Applet-", L"QV2-OBDII_Applet-"}));
    EXPECT_TRUE(DriverInfo::findByName(L"PX87")->firmwareFilePrefixes().empty());
    EXPECT_TRUE(DriverInfo::findByName(L"PX87")->obdiiAppletFilePrefixes().empty());
}

// The firmware-dependent columns of every row (slots 5, 11 and 12), each probed just below
// and at its boundary. Major "none" is 0 and "never"; slot 11 rules: 'F' false, 'T' true,
// 'v' firmware at least `vf`, 'a' the version argument's major above 1.
TEST(DriverInfoModels, FirmwareColumnsOfEveryRow)
{
    struct Row
    {
        const wchar_t* name;
        char feature;          // 'F', 'T' or '>' (major above featureMajor)
        // The gate is exclusive: 12 means that 12x00 fails and 13x00 passes. It differs from
        // trackDbFrom, which names the first major that passes, so 26 there means 25x00 fails and
        // 26x00 passes.
        int featureMajor;
        char vectorFonts;
        const char* vf;
        int trackDbFrom;       // 0: never
    };
    const Row rows[] = {
        {L"Legacy Display", 'F', 0, 'F', nullptr, 0},   {L"PX76", 'F', 0, 'F', nullptr, 0},
        {L"PX70", 'F', 0, 'F', nullptr, 0},             {L"VRQ6v2", 'F', 0, 'F', nullptr, 26},
        {L"VRQ6", 'F', 0, 'F', nullptr, 26},            {L"VRQ6 DL", '>', 12, 'F', nullptr, 26},
        {L"PX86", '>', 1, 'F', nullptr, 0},             {L"PX80", '>', 12, 'F', nullptr, 16},
        {L"VRQ6v3", '>', 20, 'F', nullptr, 26},         {L"VRQ80", 'F', 0, 'F', nullptr, 16},
        {L"VRQ80_L", 'F', 0, 'F', nullptr, 16},         {L"Calbry PX9", 'F', 0, 'F', nullptr, 0},
        {L"PX87", 'T', 0, 'F', nullptr, 0},             {L"KELM Wheel", 'T', 0, 'F', nullptr, 15},
        {L"Torvel Wheel", 'T', 0, 'F', nullptr, 15},    {L"Torvel France Wheel", 'T', 0, 'F', nullptr, 15},
        {L"JFT (Landscape)", 'T', 0, 'F', nullptr, 16}, {L"JFT (Portrait)", 'T', 0, 'F', nullptr, 16},
        {L"PX4-68", 'T', 0, 'v', "01x03", 16},          {L"QMB255", 'F', 0, 'v', "01x04", 0},
        {L"QMB095", 'F', 0, 'T', nullptr, 0},           {L"QMB255GT", 'F', 0, 'v', "01x04", 0},
        {L"VQT9", 'F', 0, 'F', nullptr, 16},            {L"VQT7", 'F', 0, 'F', nullptr, 16},
        {L"VZVE9", 'F', 0, 'a', nullptr, 0},            {L"VZVE6", 'F', 0, 'v', "03x03", 0},
        {L"JQV PX-2", 'F', 0, 'F', nullptr, 16},        {L"JQV PX-2L", '>', 12, 'F', nullptr, 16},
        {L"JQV PX-0", 'F', 0, 'F', nullptr, 16},        {L"JQV PX-0L", '>', 12, 'F', nullptr, 16},
        {L"JQV PX-2v2", 'F', 0, 'F', nullptr, 16},      {L"JQV PX-2Lv2", '>', 12, 'F', nullptr, 16},
        {L"Quorin QV0", 'F', 0, 'F', nullptr, 16},      {L"Quorin QV0L", '>', 12, 'F', nullptr, 16},
        {L"Quorin QV2", 'F', 0, 'F', nullptr, 16},      {L"Quorin QV2L", '>', 12, 'F', nullptr, 16},
    };
    // Pads to two digits, so 9 becomes "09x00" and 26 becomes "26x00". It works for 0 to 99; a
    // number outside that range would break the five-character form.
    const auto major = [](int n) { return unitWithFirmware((n < 10 ? "0" : "") + std::to_string(n) + "x00"); };
    const auto& registry = DriverInfo::registry();
    ASSERT_EQ(registry.size(), std::size(rows));
    for (std::size_t i = 0; i < registry.size(); ++i) {
        const DriverInfo& model = *registry[i];
        const Row& row = rows[i];
        SCOPED_TRACE(testing::Message() << i + 1);
        // A row out of step would make the following checks compare different models, so a name
        // mismatch ends the test.
        ASSERT_EQ(model.name(), kelm::String(row.name));

        switch (row.feature) {
        case '>':
            EXPECT_FALSE(model.deviceFeatureFlag(major(row.featureMajor)));
            EXPECT_TRUE(model.deviceFeatureFlag(major(row.featureMajor + 1)));
            break;
        case 'T':
            EXPECT_TRUE(model.deviceFeatureFlag(DeviceInfo()));
            break;
        default:
            EXPECT_FALSE(model.deviceFeatureFlag(major(99)));
        }

        // A high unit firmware with a low version argument, and the reverse.
        const bool highUnit = model.supportsVectorFonts(major(99), FirmwareVersion("00x00"));
        const bool highArgument = model.supportsVectorFonts(major(0), FirmwareVersion("99x00"));
        switch (row.vectorFonts) {
        case 'v': {
            const FirmwareVersion at(row.vf);
            // Builds the version one minor below the gate: "01x03" gives "01x" + "0" + "2", so
            // "01x02". This holds for minors 1 to 10; a gate at minor 0 would need the major
            // lowered instead.
            const std::string below = std::string(row.vf).substr(0, 3) + "0" + std::to_string(at.minorNumber() - 1);
            EXPECT_TRUE(model.supportsVectorFonts(unitWithFirmware(row.vf), FirmwareVersion()));
            EXPECT_FALSE(model.supportsVectorFonts(unitWithFirmware(below), FirmwareVersion("99x99"))) << below;
            EXPECT_TRUE(highUnit);
            break;
        }
        case 'a':
            EXPECT_FALSE(model.supportsVectorFonts(major(99), FirmwareVersion("01x99")));
            EXPECT_TRUE(highArgument);
            EXPECT_FALSE(highUnit);
            break;
        case 'T':
            EXPECT_TRUE(highUnit);
            EXPECT_TRUE(model.supportsVectorFonts(DeviceInfo(), FirmwareVersion()));
            break;
        default:
            EXPECT_FALSE(highUnit);
            EXPECT_FALSE(highArgument);
        }

        // Zero stands for no gate and has to be caught first, since subtracting 1 from it would
        // ask the helper for a negative major.
        if (row.trackDbFrom == 0) {
            EXPECT_FALSE(model.trackDbVersion(major(99)).isValid());
        } else {
            EXPECT_FALSE(model.trackDbVersion(major(row.trackDbFrom - 1)).isValid());
            const FirmwareVersion tdb = model.trackDbVersion(major(row.trackDbFrom));
            EXPECT_EQ(tdb.text(), "01V00");
            EXPECT_EQ(tdb.majorNumber(), 1);
            EXPECT_EQ(tdb.separator(), 'V');
            EXPECT_EQ(tdb.minorNumber(), 0);
        }

        // Prefix lists only for the JQV and Quorin families; description from the logger flag.
        const bool prefixed = model.name().find(L"JQV") == 0 || model.name().find(L"Quorin") == 0;
        EXPECT_EQ(model.firmwareFilePrefixes().empty(), !prefixed);
        EXPECT_EQ(model.obdiiAppletFilePrefixes().empty(), !prefixed);
        EXPECT_EQ(model.description(), kelm::String(model.hasLogger() ? L"Display Logger" : L"Display"));
        // Looking a model up by its own id pair and by its name must give back the same object.
        // This also fails when two models share a pair or a name, because one lookup can't return
        // both.
        EXPECT_EQ(DriverInfo::findByUsbId(model.usbVendorId(), model.usbProductId()), registry[i]);
        EXPECT_EQ(DriverInfo::findByName(model.name()), registry[i]);
    }
}

// The unit's version comes from its identity text after the 8-character model name, or
// else from the boot version; the separator takes part in the order.
TEST(DeviceInfo, FirmwareVersionSources)
{
    DeviceInfo device;
    device.firmware = "QMB255  01x04";
    device.bootVersion = "00x01";
    EXPECT_EQ(device.firmwareVersion().text(), "01x04");
    device.firmware = "QMB255  garbage";
    EXPECT_EQ(device.firmwareVersion().text(), "00x01");
    device.firmware = "QMB255  ";   // nothing after the name
    EXPECT_EQ(device.firmwareVersion().text(), "00x01");
    device.bootVersion.clear();
    EXPECT_FALSE(device.firmwareVersion().isValid());
    EXPECT_EQ(device.firmwareVersion().majorNumber(), -1);

    // Only the major counts for "major > N": 13x00 passes the VRQ6 DL gate whatever its minor.
    const auto dl = DriverInfo::findByName(L"VRQ6 DL");
    EXPECT_FALSE(dl->deviceFeatureFlag(unitWithFirmware("12x99")));
    EXPECT_TRUE(dl->deviceFeatureFlag(unitWithFirmware("13x00")));
    // The boot version stands in when the identity text carries no version.
    DeviceInfo boot;
    boot.firmware = "VRQ6 DL ";
    // The identity text is exactly eight characters, leaving no version in it. The 'B' separator
    // doesn't matter to the gate, which compares 13 with 12.
    boot.bootVersion = "13B01";
    EXPECT_TRUE(dl->deviceFeatureFlag(boot));
}
